// The fleet upload's window.

#include "reports/FleetUploadWindow.h"

#include "KLV/Translate.h"
#include "platform/Dispatcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

namespace {

// Bars count in shorts; a larger plan fills its bar at the end.
short FleetBarSteps(int count)
{
    return static_cast<short>(std::min(count, 32767));
}

} // namespace

CFleetUploadWindow::CFleetUploadWindow(QWidget* parent)
{
    m_created = m_dialog.Create(parent);
    m_dialog.setWindowTitle(QString::fromStdString(Translate("EnviandoTomTomWeb")));
}

void CFleetUploadWindow::SetBarTask(int bar, int count, const std::string& caption)
{
    trv::GetDispatcher().Post([this, bar, count, caption] {
        const short steps = FleetBarSteps(count);
        if (bar == 1)
            m_dialog.SetBarTask1(steps, caption);
        else if (bar == 2)
            m_dialog.SetBarTask2(steps, caption);
        else
            m_dialog.SetBarTask3(steps, caption);
    });
}

void CFleetUploadWindow::StepBar(int bar)
{
    trv::GetDispatcher().Post([this, bar] {
        if (bar == 1)
            m_dialog.StepBar1("");
        else if (bar == 2)
            m_dialog.StepBar2("");
        else
            m_dialog.StepBar3("");
    });
}

void CFleetUploadWindow::SetLabel(int bar, const std::string& text)
{
    trv::GetDispatcher().Post([this, bar, text] {
        if (bar == 1)
            m_dialog.SetLabel1(text);
        else if (bar == 2)
            m_dialog.SetLabel2(text);
        else
            m_dialog.SetLabel3(text);
    });
}

void CFleetUploadWindow::AddLogLine(ColorRef colour, const std::string& text)
{
    trv::GetDispatcher().Post([this, colour, text] { m_dialog.AddLogLine(colour, text); });
}

void CFleetUploadWindow::Run(const std::function<bool()>& upload)
{
    m_dialog.show();
    QEventLoop loop;
    bool waitForClose = false;
    // Posted after every update of the upload, so the dialog has shown them all when it runs.
    std::thread worker([&] {
        const bool wait = upload();
        trv::GetDispatcher().Post([&loop, &waitForClose, wait] {
            waitForClose = wait;
            loop.quit();
        });
    });
    // Without the document's dispatcher the posted calls wait for a pump.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { trv::GetDispatcher().Pump(); });
    pump.start(20);
    loop.exec();
    pump.stop();
    worker.join();
    // A dialog whose form is missing has no button to close it with.
    if (waitForClose && m_created)
        m_dialog.WaitForClose();
    m_dialog.close();
}

void InstallFleetUploadWindow()
{
    InstallFleetUploadViewFactory(
        [] { return std::make_unique<CFleetUploadWindow>(QApplication::activeWindow()); });
}
