/*
 * Provides the Qt side of the start-up: splash, main window, start dialogs, password and update
 * questions. Constructing QtStartupUi registers the forms and installs its prompt, filter dialogs
 * and location chooser program-wide; the destructor takes them out again. CreateMainFrame wires
 * the document, menus, commands and message queue to one frame, which the caller then owns. The
 * queue name and the updated program are function statics, so their setters must run before the
 * step that reads them. CPlainMainWindow is a simpler window that closes its document once, in
 * batch or by hand.
 */
#include "app/QtStartupUi.h"

#include "KLV/FileTypes.h"
#include "KLV/Folders.h"
#include "KLV/Trace.h"
#include "KLV/Translate.h"
#include "app/AboutDlg.h"
#include "app/AppCommands.h"
#include "app/ConfigurationFiles.h"
#include "app/DlgDemos.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/StartDialogForms.h"
#include "app/TrevantorApp.h"
#include "app/VersionCheck.h"
#include "controls/ControlsForms.h"
#include "controls/DrawingUtils.h"
#include "dialogs/DlgDescarga.h"
#include "dialogs/DlgInfoActualizacion.h"
#include "dialogs/DlgSMTPTextAndSubject.h"
#include "dialogs/EditorForms.h"
#include "dialogs/SplashScreenEx.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "platform/UserPrompt.h"
#include "reports/FleetUploadWindow.h"
#include "reports/ReportForms.h"
#include "reports/ReportMenuCommands.h"
#include "services/MSMQApiWrapper.h"
#include "services/MSMQEventCmdTarget.h"
#include "services/UpdateNotice.h"
#include "views/DlgElegirPais.h"
#include "views/PlanDialogForms.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace {

// The one command CPlainMainWindow acts on; it ignores the others.
constexpr unsigned kCloseCommand = 57602;

// The start-up's lines of the splash: place in the picture (left, top, right, bottom), size in
// tenths of a point and style bits.
struct TSplashLine
{
    QRect rect;
    int tenthsOfPoint;
    unsigned style;
};
// QRect counts both corners as inside: the first line, from (30, 130) to (249, 163), is 220 wide
// and 34 high. Its size of 90 tenths means 9 points.
const TSplashLine kSplashLines[4] = {
    {QRect(QPoint(30, 130), QPoint(249, 163)), 90, CSplashScreenEx::kItalic},
    {QRect(QPoint(30, 224), QPoint(269, 257)), 100, CSplashScreenEx::kBold},
    {QRect(QPoint(30, 290), QPoint(99, 323)), 100, 0},
    {QRect(QPoint(30, 175), QPoint(249, 214)), 100, 0},
};

// The machine's queue the frame answers on: the requests of other programs reach the frame's
// handler on the main thread, its answers go out through the wrapper. A child of the frame, it
// goes after the frame's destructor has stopped the listener and dropped the handler.
struct TUpdatedProgram
{
    // Empty means the running program's own path; an empty restart function likewise means
    // starting that executable as a new process.
    std::string executable;
    std::function<void(const std::string&)> restart;
};

TUpdatedProgram& UpdatedProgram()
{
    static TUpdatedProgram program;
    return program;
}

constexpr const char* kUpdateRegistryKey = "Corvane Labs\\Trevantor";
constexpr const char* kUpdateAskedValue = "UpdateAskedVersion";

// TREVANTOR_QUEUE names another queue ("/name"): planners of one user that must answer apart,
// and tests that run beside each other.
std::string& ServerQueueName()
{
    // The environment is read once, at the first call. A name must begin with a slash to count:
    // "/planner2" is taken, while "planner2" falls back to the default name.
    static std::string name = [] {
        const char* chosen = std::getenv("TREVANTOR_QUEUE");
        return chosen != nullptr && chosen[0] == '/'
                   ? std::string(chosen)
                   : std::string(CMSMQApiWrapper::kServerQueueName);
    }();
    return name;
}

class CQueueServices : public QObject
{
  public:
    CQueueServices(CMainFrame& frame, bool batchMode)
        : QObject(&frame), m_wrapper(ServerQueueName()),
          m_listener([&frame](const std::string& body) {
              frame.OnMensajeColaRecibido(QByteArray::fromStdString(body));
          })
    {
        // The frame gets its transport and handler before listening starts, so a request that
        // comes in at once can be answered.
        frame.SetQueueTransport(&m_wrapper);
        frame.SetQueueListener(&m_listener);
        // As a planner without the queue runs on, the results are only traced.
        const int created = m_wrapper.CreateServerQueue();
        const bool listening = m_listener.StartListening(m_wrapper.ServerQueue());
        TRV_TRACE(2, "QtStartupUi::CreateMainFrame", "Cola %s: creada %d, escuchando %d",
                  m_wrapper.ServerQueue().c_str(), created, listening ? 1 : 0);
        if (m_listener.HeldElsewhere())
            TellQueueHeldElsewhere(batchMode);
    }

  private:
    // Two planners answering one queue would answer from two plans: the second says it does
    // not. A batch run only traces it: nobody is there to close a message.
    void TellQueueHeldElsewhere(bool batchMode) const
    {
        const std::string text =
            TranslateFormat("QueueHeldElsewhere", m_wrapper.ServerQueue().c_str());
        TRV_TRACE(1, "QtStartupUi::CreateMainFrame", "%s", text.c_str());
        if (!batchMode)
            trv::GetUserPrompt().ShowMessage("QueueHeldElsewhere", text, trv::MessageKind::Warning);
    }

    // Declared before the listener, hence built before it and destroyed after it; the listener
    // works on this wrapper's queue.
    CMSMQApiWrapper m_wrapper;
    CMSMQEventCmdTarget m_listener;
};

} // namespace

CPlainMainWindow::CPlainMainWindow(CTrevantorDoc& document, const std::string& title)
    : m_document(document), m_batch(document)
{
    setObjectName("MainFrame");
    setWindowTitle(QString::fromStdString(title));
}

// In interactive use the command only asks the window to close, and closeEvent does the rest. In
// batch mode m_closed is set first, so that a later close event does not close the document a
// second time.
void CPlainMainWindow::OnMainWindowCommand(unsigned id)
{
    if (id != kCloseCommand || m_closed)
        return;
    if (!m_document.BatchMode()) {
        close();
        return;
    }
    // The batch's end closes the plan and sets the exit code; closing the window would quit
    // with 0.
    m_closed = true;
    m_batch.OnMainWindowCommand(id);
    hide();
}

void CPlainMainWindow::closeEvent(QCloseEvent* event)
{
    // Whichever comes first, the batch command or the close event, ends the document; later close
    // events are just accepted.
    if (!m_closed) {
        m_closed = true;
        TRV_TRACE(2, "CPlainMainWindow::closeEvent", "Cierre de la ventana principal");
        m_document.OnCloseDocument();
    }
    event->accept();
}

// Each install call returns what was in place before, which is kept for the destructor. The filter
// factory receives a function and not a value, so it sees the batch mode as it is when asked, even
// if that is set after construction.
QtStartupUi::QtStartupUi(CTrevantorApp& app)
    : m_app(app), m_previousPrompt(trv::InstallUserPrompt(&m_prompt)),
      m_filters(nullptr, [&app] { return app.BatchMode; }),
      m_previousFilters(InstallFilterDialogFactory(&m_filters)),
      m_previousChooser(InstallLocationChooser(&m_chooser))
{
    RegisterControlsForms();
    RegisterFilterForms();
    RegisterEditorForms();
    RegisterStartDialogForms();
    RegisterPlanDialogForms();
    RegisterReportForms();
    RegisterUpdateForms();
    InstallFleetUploadWindow();
}

QtStartupUi::~QtStartupUi()
{
    // An empty factory is put in, as no earlier one was kept to restore.
    InstallFleetUploadViewFactory({});
    // A document that outlives this interface must not ask a window that is gone.
    if (CTrevantorDoc* document = m_app.Document(); document != nullptr && m_mailText)
        document->SetMailTextDialog(nullptr);
    // Restored only while this object's chooser is still the installed one, so that a later
    // installation is not undone; the same goes for the filter factory below.
    if (&GetLocationChooser() == &m_chooser)
        InstallLocationChooser(m_previousChooser);
    if (&GetFilterDialogFactory() == &m_filters)
        InstallFilterDialogFactory(m_previousFilters);
    trv::InstallUserPrompt(m_previousPrompt);
}

void QtStartupUi::ShowSplash()
{
    StartupUi::ShowSplash();
    // The window is made and laid out once; calling again merely shows it.
    if (!m_splash) {
        m_splash = std::make_unique<CSplashScreenEx>();
        m_splash->CreateSplashWindow();
        m_splash->LoadSplashBitmap();
        m_splash->SetTextFormat(CSplashScreenEx::kFormatVCentre |
                                CSplashScreenEx::kFormatSingleLine);
        for (int line = 0; line < 4; ++line) {
            const TSplashLine& place = kSplashLines[line];
            m_splash->SetCaptionFont(line, place.tenthsOfPoint, place.style);
            m_splash->SetTextRect(line, place.rect);
            // Draws the text the base class holds for the line, so the window does not open blank
            // when its texts were set beforehand.
            m_splash->RedrawSplash(line, QString::fromStdString(SplashText(line)));
        }
    }
    m_splash->ShowSplash();
}

void QtStartupUi::SetSplashText(int line, const std::string& text)
{
    StartupUi::SetSplashText(line, text);
    // Before ShowSplash there is no window to redraw, so only the base class receives the text.
    if (m_splash)
        m_splash->RedrawSplash(line, QString::fromStdString(text));
}

void QtStartupUi::DestroySplash()
{
    StartupUi::DestroySplash();
    if (m_splash)
        m_splash->HideSplash(true);
    m_splash.reset();
}

void QtStartupUi::SetSplashTextColor(int line, unsigned colour)
{
    // Takes effect only while the splash window exists; a colour given earlier is not kept for it.
    if (m_splash)
        m_splash->SetTextColor(line, ToQColor(colour));
}

void QtStartupUi::SetApplicationName(const std::string& name)
{
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(name));
}

void QtStartupUi::SetServerQueueName(std::string name)
{
    // Replaces a name taken from TREVANTOR_QUEUE as well. Call it before CreateMainFrame, where
    // the queue services read the name.
    ServerQueueName() = std::move(name);
}

std::unique_ptr<MainFrame> QtStartupUi::CreateMainFrame(CTrevantorDoc& document)
{
    // Made before the commands, which take a reference to it. This object owns it and the document
    // gets a plain pointer.
    m_menuHandler = std::make_unique<CAppAdditionalMenuHandler>(document);
    document.SetAdditionalMenuHandler(m_menuHandler.get());
    RegisterAboutForm();
    auto frame = std::make_unique<CMainFrame>(document, m_app.ApplicationName());
    // Kept as a plain pointer for RefillZonesDialog; ownership leaves with the return value.
    m_frame = frame.get();
    auto commands = std::make_unique<CAppCommands>(document, *m_menuHandler, frame.get());
    // Binds to the application itself and not to this object, so the follow-up needs only the
    // application to be alive.
    commands->SetNewPlanFollowUp([&app = m_app] { app.OnNewPlanMade(); });
    m_reportMenus = std::make_unique<CReportMenuCommands>(document, frame.get());
    commands->SetReportMenus(m_reportMenus.get());
    // The commands belong to the frame from here on, so whatever is set on them must be set above
    // this line.
    frame->SetApplicationCommands(std::move(commands));
    // No pointer is kept, because the frame is its QObject parent and deletes it.
    new CQueueServices(*frame, m_app.BatchMode);
    // A batch has nobody to ask: its plan's mail is not sent.
    if (!m_app.BatchMode) {
        RegisterMailTextForm();
        m_mailText = std::make_unique<CSmtpTextAndSubjectDialog>(frame.get());
        document.SetMailTextDialog(m_mailText.get());
    }
    return frame;
}

void QtStartupUi::RefillZonesDialog()
{
    // Does nothing until CreateMainFrame has made the frame.
    if (m_frame != nullptr)
        m_frame->RuleWindows().RefillZones();
}

bool QtStartupUi::ChooseDataSet(std::string& dataSet)
{
    CDlgDemos chooser(CompanyFilePath(trv::GetProgramFolder()));
    // A cancelled dialog and an empty choice both count as no choice, and leave `dataSet` as it
    // was.
    if (chooser.DoModal() != IDOK || chooser.GetChoice().empty())
        return false;
    dataSet = chooser.GetChoice();
    return true;
}

void QtStartupUi::ChooseCountry()
{
    CDlgElegirPais chooser;
    chooser.Choose();
}

void QtStartupUi::StartWebServices(CTrevantorApp& app)
{
    app.StartWebServiceThread();
}

bool QtStartupUi::AskPassword(const std::string& /*password*/)
{
    // The prompt reads the stored password itself, on each try.
    CDlgPassDemos prompt(m_app.Company, trv::ResolvePathCase(ParamsFilePath));
    return prompt.DoModal() == IDOK;
}

int QtStartupUi::RunStartingDialog(const std::vector<std::string>& recentFiles, std::string& file)
{
    CTrevantorDoc* document = m_app.Document();
    CDlgStarting dialog(recentFiles, [document] {
        // Without a document the browse function gives an empty path.
        return document != nullptr ? document->ChoosePlanFile(true) : std::string();
    });
    // -1 stands for a cancelled dialog; `file` is then left untouched.
    if (dialog.DoModal() != IDOK)
        return -1;
    file = dialog.GetPath();
    return dialog.GetChoice();
}

void QtStartupUi::SetUpdatedProgram(std::string executable,
                                    std::function<void(const std::string&)> restart)
{
    // Takes effect at the next CheckLastVersion, which reads both values only after the planner
    // has agreed to update.
    UpdatedProgram() = {std::move(executable), std::move(restart)};
}

bool QtStartupUi::CheckLastVersion(CTrevantorApp& app)
{
    TVersionCheck check;
    // The leading :: picks the free function, as this method hides it by having the same name. A
    // result of 0 ends the check without a question. True is returned only once an update is
    // installed and the restart has been requested.
    if (::CheckLastVersion(*this, app.CompanyAlias, app.NoCompanyFile,
                           ParseFileVersion(app.GetExeVersion()), check) == 0)
        return false;
    // Once per published version: a planner who said No, or whose update failed, is not asked
    // again at every start.
    const std::string published = check.executable.published + " " + check.customData.published;
    std::string asked;
    ReadRegistryValue(trv::RegistryRoot::CurrentUser, kUpdateRegistryKey, kUpdateAskedValue, asked);
    if (asked == published) {
        TRV_TRACE(2, "QtStartupUi::CheckLastVersion", "Versión %s ya preguntada",
                  published.c_str());
        return false;
    }
    // Written before the question appears, so that a No, a failed download or a program ended
    // midway all count as asked.
    WriteRegistryValue(kUpdateRegistryKey, kUpdateAskedValue, published);
    CDlgInfoActualizacion question;
    question.SetUpdateText(check.updateText);
    question.SetNewsFile(check.newsFile);
    if (question.DoModal() != IDOK) {
        TRV_TRACE(2, "QtStartupUi::CheckLastVersion", "Sin actualizar a la última versión");
        return false;
    }
    CAutoUpdater updater;
    // One download window per package, as each download shows its own.
    std::unique_ptr<CDlgDescarga> window;
    const TUpdatedProgram& program = UpdatedProgram();
    const std::string executable =
        program.executable.empty() ? trv::GetExecutablePath() : program.executable;
    const std::string details = InstallOutdatedComponents(
        check, executable,
        [&window] {
            // Assigning the new window destroys the previous package's. The returned progress
            // function refers to the variable and not to one window, so it reports to whichever is
            // current.
            window = std::make_unique<CDlgDescarga>();
            window->Create();
            window->show();
            return [&window](std::uint64_t received, std::uint64_t total) {
                window->OnProgress(received, total);
            };
        },
        updater);
    // Removes the last download window before the notice is sent and the program restarts.
    window.reset();
    // Empty details mean that nothing was installed, so neither the notice nor the restart
    // follows.
    if (details.empty()) {
        TRV_TRACE(1, "QtStartupUi::CheckLastVersion",
                  "Actualización no instalada: sin aviso y sin reinicio");
        return false;
    }
    // Sent ahead of the restart, while this process is still the one running.
    SendUpdateNoticeMail(details, check.versionFile, trv::GetProgramFolder() + "Config.ini");
    if (program.restart)
        program.restart(executable);
    else
        StartProcess(true, executable, "");
    return true;
}
