/*
 * Shows how one trip fills its vehicle, as a picture with two lists below it. SetTrip is the entry
 * point: it stores the content in m_content, refills the lists and asks the drawing area to
 * repaint. The area holds a pointer to that same m_content, handed over once in OnInitDialog, so a
 * repaint picks up the new trip without further calls. The layout functions work out the
 * rectangles from the content and the size; the paint helpers here turn them into QPainter calls.
 * List rows and picture take their colours from TripPastelColor, which ties a row to its part of
 * the picture.
 */
#include "views/DlgInfoResourceTrip.h"

#include "KLV/Translate.h"
#include "controls/DrawingUtils.h"
#include "controls/FormPlacement.h"
#include "controls/GeneralListCtrl.h"
#include "params/Parameters.h"
#include "platform/Text.h"

#include <QGroupBox>
#include <QPainter>

namespace {

// Out of 255, so a fill covers about 59% and what was painted beneath it still shows through.
constexpr int kLoadAlpha = 150;
constexpr ColorRef kBlack = MakeRgb(0, 0, 0);

QRect ToQRect(const TPictureRect& rect)
{
    return QRect(rect.x, rect.y, rect.width, rect.height);
}

// Changes the painter's font and pen and does not restore them, so callers set their own pen again
// before drawing lines.
void DrawCentredText(QPainter& painter, const QString& text, const QRect& around, int pixelSize)
{
    // Qt rejects a pixel size of zero or less. Callers divide the bar width, so a bar 5 pixels
    // wide gives 5 / 6 = 0, which is raised to 1 here.
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixelSize));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text may be wider than a narrow bar: it is centred on the bar, not clipped to it.
    const QRect box(around.center().x() - 200, around.center().y() - pixelSize, 400, 2 * pixelSize);
    painter.drawText(box, Qt::AlignCenter, text);
}

// The order of drawing matters: outline and capacity first, then the translucent fills over them,
// and the percentage last so that no fill tints it. Text scales with the bar: one 60 pixels wide
// gets a 10 pixel capacity and a 6 pixel percentage.
void PaintTanks(QPainter& painter, const TTripInfoContent& content, int width, int height)
{
    for (const TTankBar& bar : LayOutTanks(content, width, height)) {
        const QRect outline = ToQRect(bar.bar);
        const int barWidth = bar.bar.width;
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
        DrawCentredText(painter, QString::asprintf("%.0f Lts", bar.capacity), outline,
                        barWidth / 6);
        for (const TTankFill& fill : bar.fills) {
            // A negative product has no palette colour and is painted white.
            const QColor colour =
                ToQColor(fill.product >= 0 ? TripPastelColor(fill.product) : kWhite);
            painter.fillRect(ToQRect(fill.rect),
                             QColor(colour.red(), colour.green(), colour.blue(), kLoadAlpha));
        }
        // Moving top and bottom down by a quarter of the height shifts the centre without changing
        // the size. In a bar 100 pixels high the percentage sits about 75 pixels down, clear of
        // the capacity at the middle.
        DrawCentredText(painter, QString::asprintf("%.0f %%", bar.fillPercent),
                        outline.adjusted(0, outline.height() / 4, 0, outline.height() / 4),
                        barWidth / 10);
    }
}

// A seat with a negative colorIndex is left unfilled and shows the white background. The border is
// drawn after the fill, and without a brush, so that neither hides the other.
void PaintSeats(QPainter& painter, const TTripInfoContent& content, int width, int height)
{
    for (const TSeatBox& box : LayOutSeats(content, width, height)) {
        const QRect rect = ToQRect(box.rect);
        if (box.colorIndex >= 0)
            painter.fillRect(rect, ToQColor(TripPastelColor(box.colorIndex)));
        painter.setPen(QPen(Qt::black, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
    }
}

} // namespace

// Clears the whole area first, so a kind that is neither tanks nor seats gives a blank white
// picture and nothing remains of the trip before.
void PaintTripPicture(QPainter& painter, const TTripInfoContent& content, int width, int height)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    if (content.kind == TTripPictureKind::tanks)
        PaintTanks(painter, content, width, height);
    else if (content.kind == TTripPictureKind::seats)
        PaintSeats(painter, content, width, height);
}

// Until SetContent has been called there is no content to lay out, so the area is simply painted
// white.
void CTripPictureArea::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (m_content != nullptr)
        PaintTripPicture(painter, *m_content, width(), height());
    else
        painter.fillRect(rect(), Qt::white);
}

CDlgInfoResourceTrip::CDlgInfoResourceTrip(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}

// Like the two lookups below, gives null when the control is missing or of another class; callers
// test the result before using it.
CGeneralListCtrl* CDlgInfoResourceTrip::ProductsList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kProductsListId));
}

CGeneralListCtrl* CDlgInfoResourceTrip::CustomersList() const
{
    return qobject_cast<CGeneralListCtrl*>(GetDlgItem(kCustomersListId));
}

CTripPictureArea* CDlgInfoResourceTrip::DrawingArea() const
{
    return qobject_cast<CTripPictureArea*>(GetDlgItem(kDrawingId));
}

// Connects the drawing area to m_content before the checks on the other controls, so the picture
// works even if a list or group is missing. The lists get their columns here; rows come later,
// from FillLists.
bool CDlgInfoResourceTrip::OnInitDialog()
{
    CGeneralDlg::OnInitDialog();
    const CUserParameters& parameters = UserParameters();
    CGeneralListCtrl* customers = CustomersList();
    CGeneralListCtrl* products = ProductsList();
    QWidget* customersGroup = GetDlgItem(kCustomersGroupId);
    QWidget* productsGroup = GetDlgItem(kProductsGroupId);
    if (CTripPictureArea* area = DrawingArea())
        area->SetContent(&m_content);
    if (customers == nullptr || products == nullptr || customersGroup == nullptr ||
        productsGroup == nullptr)
        return true;
    if (parameters.ApuraHorarioFactoriaHastaElFinal != 0) {
        // The customers take the products' room as well.
        productsGroup->hide();
        products->hide();
        // Spans from the top left of the products' box to the bottom right of the customers' one.
        // With the form's rectangles, (8, 230) to (631, 411) gives one box 624 wide and 182 high.
        // Hiding a widget does not alter its geometry, so it can still be read here.
        customersGroup->setGeometry(
            QRect(productsGroup->geometry().topLeft(), customersGroup->geometry().bottomRight()));
        customers->setGeometry(
            QRect(products->geometry().topLeft(), customers->geometry().bottomRight()));
    }
    customers->SetColumns({{100, kColumnFormatAndText, 0, Translate("Cliente")},
                           {100, kColumnFormatAndText, 0, Translate("Productos")}});
    customers->FitColumnsToWidth();
    if (parameters.QuantitiesControl != 0 && parameters.Tanks != 0) {
        products->SetColumns({{100, kColumnFormatAndText, 0, Translate("Productos")},
                              {100, kColumnFormatAndText, 0, Translate("Cantidades")}});
        products->FitColumnsToWidth();
    }
    return true;
}

// The trip number is stored in every case, but a hidden window, absent content or a negative trip
// leaves m_content, lists and picture as they were. GetTrip and Content can therefore refer to
// different trips. Content passed while the window is hidden is dropped, so it has to be passed
// again once the window is visible.
void CDlgInfoResourceTrip::SetTrip(int trip, std::optional<TTripInfoContent> content)
{
    m_trip = trip;
    if (!isVisible() || !content || trip < 0)
        return;
    // Assigns into the existing member, which keeps the drawing area's pointer valid.
    m_content = std::move(*content);
    FillLists();
    if (CTripPictureArea* area = DrawingArea())
        area->update();
}

// Each list is filled on its own, so a missing customers list does not stop the products from
// being filled.
void CDlgInfoResourceTrip::FillLists()
{
    if (CGeneralListCtrl* customers = CustomersList()) {
        customers->DeleteAllRows();
        for (const TTripCustomerRow& row : m_content.customers)
            customers->AddColoredRow(kBlack,
                                     row.colorIndex >= 0 ? TripPastelColor(row.colorIndex) : kWhite,
                                     {row.customer, row.products});
    }
    CGeneralListCtrl* products = ProductsList();
    if (products == nullptr)
        return;
    // Cleared before the kind is tested, so changing from a tank trip to a seat trip does not
    // leave old products behind.
    products->DeleteAllRows();
    if (m_content.kind != TTripPictureKind::tanks)
        return;
    for (std::size_t index = 0; index < m_content.products.size(); ++index) {
        const TTripProductRow& row = m_content.products[index];
        // The row's position picks the colour, as fill.product does in PaintTanks: row 2 has the
        // colour of the fills whose product is 2. Sorting or filtering the rows here would break
        // that match. The cast drops any fraction of the total instead of rounding it.
        products->AddColoredRow(kBlack, TripPastelColor(static_cast<int>(index)),
                                {row.product, trv::FormatC("%d", static_cast<int>(row.total))});
    }
}

// The ids are the ones the dialog looks its controls up by. Each group box is placed before the
// control lying within its rectangle, because Qt stacks later siblings above earlier ones.
void BuildInfoResourceTripForm(QDialog& dialog)
{
    using D = CDlgInfoResourceTrip;
    dialog.setWindowTitle("Resource_Trip_Information");
    dialog.resize(640, 420);
    Placed(dialog, -1, QRect(8, 4, 624, 220), new QGroupBox("Ocupación"));
    Placed(dialog, D::kDrawingId, QRect(16, 24, 608, 192), new CTripPictureArea);
    Placed(dialog, D::kProductsGroupId, QRect(8, 230, 300, 182), new QGroupBox("Productos"));
    Placed(dialog, D::kProductsListId, QRect(16, 250, 284, 154), new CGeneralListCtrl);
    Placed(dialog, D::kCustomersGroupId, QRect(316, 230, 316, 182), new QGroupBox("Clientes"));
    Placed(dialog, D::kCustomersListId, QRect(324, 250, 300, 154), new CGeneralListCtrl);
}
