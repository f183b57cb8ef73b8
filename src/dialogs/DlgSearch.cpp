/*
 * Runs the search window, in which the planner chooses orders or resources, a field and a text and
 * steps through the hits in both directions. The search itself is kept in m_search; the window
 * passes it the mode, field and text and turns each step's report into a shown hit, a message or a
 * question. The icon list and the hidden mode radios both lead to SetMode, which adapts the field
 * radios and the follow box. Hits are shown through the panel, which may be null, and cancelling
 * the window ends the panel's search.
 */
#include "dialogs/DlgSearch.h"

#include "KLV/Folders.h"
#include "KLV/Translate.h"
#include "controls/DataExchange.h"
#include "controls/FormPlacement.h"
#include "document/InfoPanelSearch.h"
#include "params/Parameters.h"
#include "platform/UserPrompt.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using TMode = CPlanSearch::TMode;

constexpr int kLargeIcon = 64;
constexpr int kSmallIcon = 32;

// The template's dialog units at about two pixels each; the caption is four blanks.
void BuildSearchForm(QDialog& dialog)
{
    dialog.resize(420, 250);
    dialog.setWindowTitle(QStringLiteral("    "));
    auto* icons = Placed(dialog, CDlgSearch::kIconListId, QRect(8, 8, 100, 170), new QListWidget);
    icons->setViewMode(QListView::IconMode);
    icons->setIconSize(QSize(kLargeIcon, kLargeIcon));
    icons->setMovement(QListView::Static);
    icons->setFlow(QListView::TopToBottom);

    // Each radio group on its own parent: the data exchange takes a group as the radios beside
    // its first one.
    auto* modes = new QWidget(&dialog);
    modes->setGeometry(116, 8, 296, 24);
    Named(new QRadioButton("Service", modes), CDlgSearch::kServiceId)->setGeometry(0, 0, 140, 22);
    Named(new QRadioButton("Resource", modes), CDlgSearch::kResourceId)
        ->setGeometry(150, 0, 140, 22);
    modes->hide(); // the icon list makes the same choice

    auto* fields = new QGroupBox("SearchBy", &dialog);
    fields->setGeometry(116, 8, 296, 112);
    // The radios are made without text; SetMode gives them captions and hides those the mode does
    // not use.
    for (int field = 0; field < CPlanSearch::kFieldCount; ++field)
        Named(new QRadioButton(fields), CDlgSearch::kFieldIds[field])
            ->setGeometry(10, 20 + field * 22, 276, 20);

    Placed(dialog, CDlgSearch::kFollowId, QRect(116, 126, 296, 22), new QCheckBox("FollowOrder"));
    auto* label = new QLabel("FindText:", &dialog);
    label->setGeometry(116, 154, 296, 18);
    Placed(dialog, CDlgSearch::kTextId, QRect(116, 174, 296, 24), new QLineEdit);
    Placed(dialog, CDlgSearch::kPreviousId, QRect(116, 214, 94, 28),
           new QPushButton("ButtonSearchPrev"));
    Placed(dialog, CDlgSearch::kNextId, QRect(216, 214, 94, 28),
           new QPushButton("ButtonSearchNext"));
    Placed(dialog, CDlgSearch::kCloseId, QRect(318, 214, 94, 28), new QPushButton("ButtonClose"));
}

// Our own pictures, in place until the profile's icon files load: a parcel for an order, a
// lorry for a pair.
QPixmap BundledPicture(TMode mode, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pictures are drawn on a grid of 16 units, so one set of coordinates serves both sizes:
    // at 64 pixels a unit is 4, and the parcel is 48 by 40 with its corner at (8, 16).
    const double unit = size / 16.0;
    painter.setPen(QPen(Qt::black, unit * 0.5));
    if (mode == TMode::services) {
        painter.setBrush(QColor(196, 150, 90));
        painter.drawRect(QRectF(2 * unit, 4 * unit, 12 * unit, 10 * unit));
        painter.drawLine(QPointF(8 * unit, 4 * unit), QPointF(8 * unit, 14 * unit));
    } else {
        painter.setBrush(QColor(60, 110, 190));
        painter.drawRect(QRectF(1 * unit, 4 * unit, 9 * unit, 7 * unit));
        painter.drawRect(QRectF(10 * unit, 6 * unit, 5 * unit, 5 * unit));
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(4 * unit, 12.5 * unit), 1.5 * unit, 1.5 * unit);
        painter.drawEllipse(QPointF(12.5 * unit, 12.5 * unit), 1.5 * unit, 1.5 * unit);
    }
    return picture;
}

// The entity's icon at both sizes: the profile's file in "Res/" of the program folder when it
// loads, else our own picture.
QIcon EntityIcon(TMode mode)
{
    const CUserParameters& parameters = UserParameters();
    const std::string& file =
        mode == TMode::services ? parameters.OrderIcon : parameters.ResourceIcon;
    const QIcon loaded(QString::fromStdString(GetExeFolder() + "/Res/" + file));
    QIcon icon;
    for (int size : {kLargeIcon, kSmallIcon}) {
        // An empty file name is tested apart, since the path would then name the folder itself.
        // Each size falls back to our own picture separately.
        QPixmap picture = file.empty() ? QPixmap() : loaded.pixmap(size, size);
        icon.addPixmap(picture.isNull() ? BundledPicture(mode, size) : picture);
    }
    return icon;
}

} // namespace

void RegisterSearchForm()
{
    RegisterDialogForm(CDlgSearch::kTemplateId, BuildSearchForm);
}

CDlgSearch::CDlgSearch(InfoPanelSearch* panel, QWidget* parent)
    : CGeneralDlg(kTemplateId, parent), m_panel(panel)
{
}

QListWidget* CDlgSearch::IconList() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(kIconListId));
}

bool CDlgSearch::OnInitDialog()
{
    if (!CGeneralDlg::OnInitDialog())
        return false;
    // Set before UpdateData(false), so the radios start on the first mode and the first field.
    m_mode = 0;
    m_field = 0;
    UpdateData(false);
    // Enter searches forwards wherever the focus is: no button becomes the default by taking
    // the focus.
    for (int id : {kPreviousId, kNextId, kCloseId})
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            button->setAutoDefault(false);
    if (auto* next = qobject_cast<QPushButton*>(GetDlgItem(kNextId)))
        next->setDefault(true);
    // The focus starts on the backward button, yet Enter still searches forwards, as that button
    // no longer becomes the default.
    if (QWidget* previous = GetDlgItem(kPreviousId))
        previous->setFocus();
    // textEdited reports typing but not setText, so filling the edit from m_text does not come
    // back through here.
    if (auto* text = qobject_cast<QLineEdit*>(GetDlgItem(kTextId)))
        connect(text, &QLineEdit::textEdited, this,
                [this](const QString& edited) { m_search.SetText(edited.toStdString()); });
    // clicked is not sent when code checks a radio, so the UpdateData(false) inside SetMode does
    // not call SetMode again.
    for (int id : {kServiceId, kResourceId})
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id)))
            connect(radio, &QRadioButton::clicked, this,
                    [this, id] { SetMode(id == kServiceId ? TMode::services : TMode::resources); });
    for (int field = 0; field < CPlanSearch::kFieldCount; ++field)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kFieldIds[field])))
            connect(radio, &QRadioButton::clicked, this, [this, field] {
                // The member and the search must change together: m_field is what the next
                // UpdateData(false) shows, while the search uses its own field.
                m_field = field;
                m_search.SetField(field);
            });
    // Comes after the other steps because it ends in SetMode, which reads the controls and writes
    // them back.
    FillIconList();
    return true;
}

void CDlgSearch::FillIconList()
{
    QListWidget* icons = IconList();
    if (icons == nullptr) {
        // Without the list no row change will arrive, so the captions and the first mode are set
        // up directly.
        SetMode(TMode::services);
        return;
    }
    icons->clear();
    // The row must equal the mode's number, because SetMode compares currentRow with m_mode and
    // selects the row by it: services is row 0, resources row 1.
    for (TMode mode : {TMode::services, TMode::resources})
        icons->addItem(new QListWidgetItem(
            EntityIcon(mode),
            QString::fromStdString(Translate(CPlanSearch::EntityKey(mode), true))));
    // Connected before the first row is chosen, so that choosing it calls SetMode and gives the
    // field radios their captions.
    connect(icons, &QListWidget::currentRowChanged, this,
            [this](int row) { SetMode(row == 0 ? TMode::services : TMode::resources); });
    icons->setCurrentRow(0);
}

void CDlgSearch::DoDataExchange(CDataExchange& exchange)
{
    CGeneralDlg::DoDataExchange(exchange);
    DDX_Check(exchange, kFollowId, m_follow);
    DDX_Text(exchange, kTextId, m_text);
    DDX_Radio(exchange, kServiceId, m_mode);
    DDX_Radio(exchange, kFieldIds[0], m_field);
}

void CDlgSearch::SetMode(TMode mode)
{
    const bool services = mode == TMode::services;
    // The box and the text as typed survive the switch.
    UpdateData(true);
    // Set after the read above, which would otherwise put the radios' old choice back into m_mode.
    // The field returns to the first because the fields differ from mode to mode.
    m_mode = static_cast<int>(mode);
    m_field = 0;
    // Following applies to orders; the box is hidden for resources, so its tick is cleared as well
    // and cannot go on working unseen.
    if (!services)
        m_follow = 0;
    m_search.SetMode(mode);
    for (int field = 0; field < CPlanSearch::kFieldCount; ++field)
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(kFieldIds[field]))) {
            radio->setText(
                QString::fromStdString(Translate(CPlanSearch::FieldCaption(mode, field), true)));
            // The loop covers all the radios, not just the current mode's, so those hidden by one
            // mode come back with the other.
            radio->setVisible(field < CPlanSearch::FieldCount(mode));
        }
    if (QWidget* follow = GetDlgItem(kFollowId))
        follow->setVisible(services);
    UpdateData(false);
    // When the switch came from a radio the list has to follow; when it came from the list the row
    // already matches. The blocker keeps the row change from calling SetMode a second time.
    if (QListWidget* icons = IconList(); icons != nullptr && icons->currentRow() != m_mode) {
        const QSignalBlocker quiet(icons);
        icons->setCurrentRow(m_mode);
    }
}

bool CDlgSearch::OnCommand(int id)
{
    if (id == kNextId) {
        OnSearchNext();
        return true;
    }
    if (id == kPreviousId) {
        OnSearch();
        return true;
    }
    return CGeneralDlg::OnCommand(id);
}

// The word for the current mode, put into the "not found" messages.
std::string CDlgSearch::EntityWord() const
{
    return Translate(CPlanSearch::EntityKey(m_search.Mode()), true);
}

// A hit is shown, notFound ends with a message, and any other report asks whether to start again.
void CDlgSearch::OnSearchNext()
{
    UpdateData(true);
    // Set again although typing already passes it on, because textEdited misses text put into the
    // edit by code.
    m_search.SetText(m_text);
    const CPlanSearch::TStep step = m_search.Next();
    if (step.report == CPlanSearch::TReport::none) {
        ShowHit(step.hit, true);
        return;
    }
    trv::UserPrompt& prompt = trv::GetUserPrompt();
    if (step.report == CPlanSearch::TReport::notFound) {
        prompt.ShowMessage("SomethingNotFound", TranslateFormat("SomethingNotFound", EntityWord()),
                           trv::MessageKind::Information);
        return;
    }
    if (prompt.AskQuestion("SomethingPlusNotFound",
                           TranslateFormat("SomethingPlusNotFound", EntityWord()), false,
                           trv::PromptAnswer::No) != trv::PromptAnswer::Yes)
        return;
    // The second call repeats the whole step from the start. Each further round needs another Yes,
    // so the calls cannot go on by themselves.
    m_search.Restart();
    OnSearchNext();
}

// The backward step differs from OnSearchNext at the end of the hits: it informs and stops, with
// no offer to start again.
void CDlgSearch::OnSearch()
{
    UpdateData(true);
    m_search.SetText(m_text);
    const CPlanSearch::TStep step = m_search.Previous();
    if (step.report == CPlanSearch::TReport::none) {
        ShowHit(step.hit, false);
        return;
    }
    // The key both names the message and selects its text, so the two cannot drift apart.
    const char* key = step.report == CPlanSearch::TReport::notFound ? "SomethingNotFound"
                                                                    : "SomethingPlusNotFound";
    trv::GetUserPrompt().ShowMessage(key, TranslateFormat(key, EntityWord()),
                                     trv::MessageKind::Information);
}

void CDlgSearch::ShowHit(int hit, bool forward)
{
    // Without a panel the search still moves on, but nothing is shown. m_follow is up to date
    // here, as both callers have just read the controls.
    if (m_panel != nullptr)
        ShowSearchHit(*m_panel, m_search.Mode(), hit, forward, m_follow != 0);
}

void CDlgSearch::OnCancel()
{
    // The panel's search is ended before the base class handles the cancel.
    if (m_panel != nullptr)
        EndPanelSearch(*m_panel);
    CGeneralDlg::OnCancel();
}
