/*
 * Runs the map view's command, zoom, keyboard and printing logic, and leaves everything that
 * touches the map itself to virtual hooks. With a document, commands are registered in its table
 * and come back through RunCommand, which changes a mode, switch or zoom flag and then redraws,
 * fits or prints. Redraw marks the plan as changed before it refreshes, so the paint that follows
 * can tell it must read the plan again. Printing shares its busy flag with the overlay test, and
 * PaintPage draws in page units that the painter scales to the device.
 */
#include "views/TrevantorView.h"

#include "KLV/CriticalSection.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "params/Parameters.h"
#include "platform/ProgramFolder.h"
#include "views/MapViewFrame.h"

#include <QKeyEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>

// The method name must be a string literal, because it is joined to the class prefix by literal
// concatenation.
#define VIEW_TRACE(level, method, ...) TRV_TRACE(level, "CTrevantorView::" method, __VA_ARGS__)

// No map hook is called here: a virtual call from this constructor would reach the base version,
// not the map view's. That set-up waits for OnInitialUpdate.
CTrevantorView::CTrevantorView(CTrevantorDoc* document, CMapViewFrame* frame, QWidget* parent)
    : QWidget(parent), m_document(document), m_frame(frame)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without a configured icon name the pixmap stays null, and a failed load leaves it null too,
    // so users of VehicleIcon must accept a null pixmap.
    const std::string& icon = UserParameters().ResourceIcon;
    if (!icon.empty())
        m_vehicleIcon.load(QString::fromStdString(trv::GetProgramFolder() + "/Res/" + icon));
    if (m_document)
        RegisterCommands();
}

// The document is used here once more, so it has to outlive the view.
CTrevantorView::~CTrevantorView()
{
    if (m_document)
        UnregisterCommands();
}

// Leaves the caller's array as it was, so callers must initialise it before the call.
void CTrevantorView::GetMapExtent(long /*extent*/[4]) {}

void CTrevantorView::GetVisibleArea(long /*area*/[4]) {}

void CTrevantorView::SetViewMode(int mode)
{
    // Modes run from 1 to 5; a value outside that range is ignored and the current mode stays.
    // Nothing is redrawn here, unlike SetMode.
    if (mode >= kAllResources && mode <= kTripRoute)
        m_viewMode = mode;
}

bool CTrevantorView::EngineExists() const
{
    return m_document && m_document->Engine() != nullptr;
}

void CTrevantorView::Redraw()
{
    // Set before the refresh and the repaint, since repaint paints synchronously and that paint
    // must already see the flag.
    m_planChanged = true;
    RefreshMap(true);
    repaint();
}

bool CTrevantorView::PlanAvailable() const
{
    // After Stop the map goes on showing the plan of the stop.
    if (!EngineExists())
        return m_document != nullptr && m_document->HasStoppedPlan();
    // The document is not null here, because EngineExists has checked it.
    return m_document->IsRunning() && !m_document->RestartInProgress();
}

bool CTrevantorView::OverlayAllowed() const
{
    return m_document && trv::GetStepCriticalSection().GetSections() == 0 && m_printing == 0 &&
           m_document->GetTimerBusyCount() == 0 && m_drawing == 0;
}

// ---- Commands -----------------------------------------------------------------------------------

void CTrevantorView::RegisterCommands()
{
    auto run = [this](unsigned id) { RunCommand(id); };
    // The mode number is copied into the update function, while the current mode is read from the
    // view each time, so the check mark follows later changes.
    const auto mode = [this, run](unsigned id, int viewMode) {
        m_document->SetCommandHandler(id, {run, [this, viewMode](TCommandUi& ui) {
                                               ui.checked = ui.enabled && m_viewMode == viewMode;
                                           }});
    };
    mode(ID_NORMAL_VIEW, kAllResources);
    mode(ID_TRUCK_VIEW, kSelectedResource);
    mode(ID_TRIP_VIEW, kSelectedTrip);

    // The update function holds a reference to the view's own member, not a copy. The command
    // hides something, so it is checked when the member is 0: with m_linesShown at 1, one run
    // makes it 0 and the check mark appears.
    const auto displaySwitch = [this, run](unsigned id, const int& shown) {
        m_document->SetCommandHandler(id, {run, [this, &shown](TCommandUi& ui) {
                                               if (!m_frame || !m_frame->InfoPaneExists())
                                                   ui.enabled = false;
                                               ui.checked = shown == 0;
                                           }});
    };
    displaySwitch(ID_SHOW_NOT_LINES, m_linesShown);
    displaySwitch(ID_SHOW_NOT_NAMES, m_namesShown);

    // Only narrows the state it receives: a command that arrives disabled stays disabled even when
    // the control exists.
    const auto needsControl = [this](TCommandUi& ui) {
        ui.enabled = ui.enabled && ControlExists();
    };
    for (unsigned id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_ZOOM_BY1, ID_ZOOM_BY4, ID_ZOOM_BY5,
                        ID_MENU_SELECTOR, ID_SELECTOR})
        m_document->SetCommandHandler(id, {run, needsControl});
    m_document->SetCommandHandler(ID_ZOOM_SEL, {run, [this, needsControl](TCommandUi& ui) {
                                                    needsControl(ui);
                                                    ui.checked = ZoomSelectionMode();
                                                }});
    // These have no update function, so the view puts no condition of its own on them.
    for (unsigned id :
         {ID_ZOOM_BY2, ID_ZOOM_BY3, ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW})
        m_document->SetCommandHandler(id, {run, nullptr});
}

// The handlers hold the view: they go with it.
void CTrevantorView::UnregisterCommands()
{
    for (unsigned id :
         {ID_ZOOM_IN, ID_ZOOM_OUT, ID_FIT, ID_MENU_SELECTOR, ID_NORMAL_VIEW, ID_TRUCK_VIEW,
          ID_ZOOM_BY4, ID_ZOOM_BY2, ID_ZOOM_BY3, ID_ZOOM_BY1, ID_ZOOM_BY5, ID_SELECTOR, ID_ZOOM_SEL,
          ID_SHOW_NOT_LINES, ID_TRIP_VIEW, ID_SHOW_NOT_NAMES, ID_FILE_PRINT})
        m_document->SetCommandHandler(id, {});
}

void CTrevantorView::SetMode(int mode)
{
    // Cleared before the redraw, so a new mode does not hold on to the extent kept by an earlier
    // zoom.
    m_keepExtent = 0;
    m_viewMode = mode;
    Redraw();
}

bool CTrevantorView::RunCommand(unsigned id)
{
    switch (id) {
    case ID_NORMAL_VIEW:
        SetMode(kAllResources);
        return true;
    case ID_TRUCK_VIEW:
        SetMode(kSelectedResource);
        return true;
    case ID_TRIP_VIEW:
        SetMode(kSelectedTrip);
        return true;
    case ID_SHOW_NOT_LINES:
        m_linesShown = m_linesShown ? 0 : 1;
        Redraw();
        return true;
    case ID_SHOW_NOT_NAMES:
        m_namesShown = m_namesShown ? 0 : 1;
        Redraw();
        return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_BY5:
        ZoomIn();
        return true;
    case ID_ZOOM_OUT:
    case ID_ZOOM_BY4:
        ZoomOut();
        return true;
    case ID_ZOOM_SEL:
        ToggleZoomSelection();
        return true;
    case ID_FIT:
    case ID_ZOOM_BY1:
        m_fitToShape = 0;
        FitAll();
        return true;
    case ID_ZOOM_BY2:
    case ID_ZOOM_BY3:
        m_keepExtent = 1;
        m_fitToShape = 0;
        m_zoomFactor = id == ID_ZOOM_BY2 ? 2.0f : 3.0f;
        ApplyZoomFactor();
        return true;
    case ID_MENU_SELECTOR:
    case ID_SELECTOR:
        // Only the flag changes; the map is neither redrawn nor fitted.
        m_keepExtent = 1;
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
        OnFilePrint(id == ID_FILE_PRINT_DIRECT);
        return true;
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        return true;
    default:
        return false;
    }
}

// ---- Fit and zoom -------------------------------------------------------------------------------

void CTrevantorView::FitAll()
{
    // Plan points are in degrees and the fit needs map units, so each one is converted through the
    // view's hook while the box is collected.
    FitToRect(trv::map::CollectPlanBox(
        [this](const CDoublePoint& point) { return GeoToMapUnits(point); }, ConfigurationFile()));
}

void CTrevantorView::ResetLayout()
{
    m_fitToShape = 0;
    FitAll();
}

// The zoom factor only moves scroll positions of a scroll view; the map covers the whole view,
// so what remains of it is the flags and the fit.
void CTrevantorView::ApplyZoomFactor()
{
    // The zoom commands and keypad keys set m_keepExtent before calling, which leaves the current
    // extent alone.
    if (m_keepExtent == 0) {
        m_fitToShape = 0;
        FitAll();
    }
}

void CTrevantorView::OnInitialUpdate()
{
    InitMap();
    // No separate map server library exists to read a version from: its fallback holds.
    m_mapServerMajor = 5;
    m_mapServerMinor = 0;
    VIEW_TRACE(1, "OnInitialUpdate", "%s", Translate("ErrorReadingSDKVersion").c_str());
}

// ---- Messages -----------------------------------------------------------------------------------

void CTrevantorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceMapControl(QRect(0, 0, event->size().width(), event->size().height()));
}

void CTrevantorView::keyPressEvent(QKeyEvent* event)
{
    // Only the keypad's plus and minus zoom; the same characters on the main keys pass through.
    if (event->modifiers() & Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Plus) {
            m_zoomFactor += 1.0f;
            m_keepExtent = 1;
            m_fitToShape = 0;
            ApplyZoomFactor();
        } else if (event->key() == Qt::Key_Minus) {
            m_zoomFactor -= 1.0f;
            // From 3 the factor drops to 2 and the extent is kept; from 2 it drops to 1, which is
            // not above 1, so the whole plan is fitted instead.
            if (m_zoomFactor > 1.0f) {
                m_keepExtent = 1;
                ApplyZoomFactor();
            } else {
                FitAll();
            }
        }
    }
    // The base class also gets the keys handled above; it ignores keys it has no use for, which
    // lets them go on to the parent widget.
    QWidget::keyPressEvent(event);
}

// ---- Printing -----------------------------------------------------------------------------------

void CTrevantorView::PaintPage(QPainter& painter, const QSize& deviceSize)
{
    // While this is set OverlayAllowed returns false, so no overlay is drawn on screen in the
    // middle of a print.
    m_printing = 1;
    const trv::map::TPageWindow page = trv::map::PrintPageWindow(
        deviceSize.width(), deviceSize.height(), UserParameters().CalidadImpresion);
    painter.save();
    // The clip is given in device pixels, so it must come before the window is set; afterwards the
    // same numbers would be read as page units.
    painter.setClipRect(QRect(QPoint(0, 0), deviceSize));
    painter.setViewport(0, 0, deviceSize.width(), deviceSize.height());
    // From here on drawing is in page units. With a page 1000 wide on a device 4000 pixels wide, x
    // = 500 lands on pixel 2000.
    painter.setWindow(0, 0, page.width, page.height);
    PrintMapBackground(painter, 0, 0, page.width, page.height);
    // A page printed with no run in progress carries the background alone, even when the screen
    // still shows the plan of the stop.
    if (EngineExists() && m_document->IsRunning())
        DrawOnMap(painter);
    painter.restore();
    m_printing = 0;
}

void CTrevantorView::PrintTo(QPrinter& printer)
{
    QPainter painter;
    // Leaves before PaintPage, so a printer that cannot be opened never sets the printing flag.
    if (!painter.begin(&printer)) {
        VIEW_TRACE(1, "PrintTo", "No se ha podido abrir la impresora");
        return;
    }
    PaintPage(painter, QSize(printer.width(), printer.height()));
    painter.end();
}

std::optional<trv::map::TMapPoint> CTrevantorView::MapPixelToPage(int x, int y,
                                                                  const trv::map::TPageWindow& page)
{
    // The zeros matter: when GetMapExtent writes nothing, width and height come out as 0, the case
    // of a map without size. An extent of (10, 20, 810, 620) gives 800 by 600.
    long extent[4] = {0, 0, 0, 0};
    GetMapExtent(extent);
    const trv::map::CPrintMapping mapping(static_cast<int>(extent[2] - extent[0]),
                                          static_cast<int>(extent[3] - extent[1]), page);
    return mapping.Map(x, y);
}

void CTrevantorView::OnFilePrint(bool direct)
{
    QPrinter own(QPrinter::HighResolution);
    own.setPageOrientation(QPageLayout::Landscape);
    // The dialog edits this printer directly, so choices made on the program's printer last beyond
    // this print, while those on the local one go with it.
    QPrinter& printer = m_printer != nullptr ? *m_printer : own;
    if (!direct) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    PrintTo(printer);
}

void CTrevantorView::OnFilePrintPreview()
{
    QPrinter own(QPrinter::HighResolution);
    own.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(m_printer != nullptr ? m_printer : &own, this);
    // The preview may ask for its pages more than once, for instance after a change of page
    // set-up, and each request paints the page afresh.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { PrintTo(*target); });
    // Blocks until the preview closes, which keeps the local printer alive for as long as the
    // preview uses it.
    preview.exec();
}
