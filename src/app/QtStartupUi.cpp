#include "app/QtStartupUi.h"

#include "KLV/Trace.h"
#include "app/AboutDlg.h"
#include "app/AppCommands.h"
#include "app/ConfigurationFiles.h"
#include "app/DlgDemos.h"
#include "app/DlgStarting.h"
#include "app/MainFrm.h"
#include "app/StartDialogForms.h"
#include "app/TrevantorApp.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgSMTPTextAndSubject.h"
#include "dialogs/EditorForms.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterFiles.h"
#include "platform/Path.h"
#include "platform/ProgramFolder.h"
#include "reports/ReportForms.h"
#include "reports/ReportMenuCommands.h"
#include "services/MSMQApiWrapper.h"
#include "services/MSMQEventCmdTarget.h"
#include "views/DlgElegirPais.h"
#include "views/PlanDialogForms.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QWidget>

namespace {

constexpr unsigned kCloseCommand = 57602;

// The splash's picture size and each line's place in it (left, top, right, bottom).
constexpr int kSplashWidth = 420;
constexpr int kSplashHeight = 340;
constexpr int kLineRects[4][4] = {
    {30, 130, 250, 164},
    {30, 224, 270, 258},
    {30, 290, 100, 324},
    {30, 175, 250, 215},
};

// The machine's queue the frame answers on: the requests of other programs reach the frame's
// handler on the main thread, its answers go out through the wrapper. A child of the frame, it
// goes after the frame's destructor has stopped the listener and dropped the handler.
std::string& ServerQueueName()
{
    static std::string name = CMSMQApiWrapper::kServerQueueName;
    return name;
}

class CQueueServices : public QObject
{
  public:
    explicit CQueueServices(CMainFrame& frame)
        : QObject(&frame), m_wrapper(ServerQueueName()),
          m_listener([&frame](const std::string& body) {
              frame.OnMensajeColaRecibido(QByteArray::fromStdString(body));
          })
    {
        frame.SetQueueTransport(&m_wrapper);
        frame.SetQueueListener(&m_listener);
        // As a planner without the queue runs on, the results are only traced.
        const int created = m_wrapper.CreateServerQueue();
        const bool listening = m_listener.StartListening(m_wrapper.ServerQueue());
        TRV_TRACE(2, "QtStartupUi::CreateMainFrame", "Cola %s: creada %d, escuchando %d",
                  m_wrapper.ServerQueue().c_str(), created, listening ? 1 : 0);
    }

  private:
    CMSMQApiWrapper m_wrapper;
    CMSMQEventCmdTarget m_listener;
};

QFont LineFont(int line)
{
    QFont font("Verdana", line == 0 ? 9 : 10);
    font.setItalic(line == 0);
    font.setBold(line == 1);
    return font;
}

} // namespace

CPlainMainWindow::CPlainMainWindow(CTrevantorDoc& document, const std::string& title)
    : m_document(document), m_batch(document)
{
    setObjectName("MainFrame");
    setWindowTitle(QString::fromStdString(title));
}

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
    if (!m_closed) {
        m_closed = true;
        TRV_TRACE(2, "CPlainMainWindow::closeEvent", "Cierre de la ventana principal");
        m_document.OnCloseDocument();
    }
    event->accept();
}

QtStartupUi::QtStartupUi(CTrevantorApp& app)
    : m_app(app), m_previousPrompt(trv::InstallUserPrompt(&m_prompt)),
      m_previousFilters(InstallFilterDialogFactory(&m_filters)),
      m_previousChooser(InstallLocationChooser(&m_chooser))
{
    RegisterControlsForms();
    RegisterFilterForms();
    RegisterEditorForms();
    RegisterStartDialogForms();
    RegisterPlanDialogForms();
    RegisterReportForms();
}

QtStartupUi::~QtStartupUi()
{
    // A document that outlives this interface must not ask a window that is gone.
    if (CTrevantorDoc* document = m_app.Document(); document != nullptr && m_mailText)
        document->SetMailTextDialog(nullptr);
    if (&GetLocationChooser() == &m_chooser)
        InstallLocationChooser(m_previousChooser);
    if (&GetFilterDialogFactory() == &m_filters)
        InstallFilterDialogFactory(m_previousFilters);
    trv::InstallUserPrompt(m_previousPrompt);
}

void QtStartupUi::ShowSplash()
{
    StartupUi::ShowSplash();
    if (!m_splash) {
        m_splash = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
        m_splash->setObjectName("Splash");
        m_splash->setFixedSize(kSplashWidth, kSplashHeight);
        for (int line = 0; line < 4; ++line) {
            const int* rect = kLineRects[line];
            m_lines[line] = new QLabel(m_splash.get());
            m_lines[line]->setObjectName(QString("SplashLine%1").arg(line));
            m_lines[line]->setGeometry(rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
            m_lines[line]->setFont(LineFont(line));
            m_lines[line]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_lines[line]->setText(QString::fromStdString(SplashText(line)));
        }
    }
    m_splash->show();
}

void QtStartupUi::SetSplashText(int line, const std::string& text)
{
    StartupUi::SetSplashText(line, text);
    if (m_splash && line >= 0 && line < 4)
        m_lines[line]->setText(QString::fromStdString(text));
}

void QtStartupUi::DestroySplash()
{
    StartupUi::DestroySplash();
    m_splash.reset();
    for (QLabel*& label : m_lines)
        label = nullptr;
}

void QtStartupUi::SetApplicationName(const std::string& name)
{
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(name));
}

void QtStartupUi::SetServerQueueName(std::string name)
{
    ServerQueueName() = std::move(name);
}

std::unique_ptr<MainFrame> QtStartupUi::CreateMainFrame(CTrevantorDoc& document)
{
    m_menuHandler = std::make_unique<CAppAdditionalMenuHandler>(document);
    document.SetAdditionalMenuHandler(m_menuHandler.get());
    RegisterAboutForm();
    auto frame = std::make_unique<CMainFrame>(document, m_app.ApplicationName());
    m_frame = frame.get();
    auto commands = std::make_unique<CAppCommands>(document, *m_menuHandler, frame.get());
    commands->SetNewPlanFollowUp([&app = m_app] { app.OnNewPlanMade(); });
    m_reportMenus = std::make_unique<CReportMenuCommands>(document, frame.get());
    commands->SetReportMenus(m_reportMenus.get());
    frame->SetApplicationCommands(std::move(commands));
    new CQueueServices(*frame);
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
    if (m_frame != nullptr)
        m_frame->RuleWindows().RefillZones();
}

bool QtStartupUi::ChooseDataSet(std::string& dataSet)
{
    CDlgDemos chooser(CompanyFilePath(trv::GetProgramFolder()));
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
        return document != nullptr ? document->ChoosePlanFile(true) : std::string();
    });
    if (dialog.DoModal() != IDOK)
        return -1;
    file = dialog.GetPath();
    return dialog.GetChoice();
}
