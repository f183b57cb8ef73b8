// The web service from the windowed start-up, offscreen: started after the main window, stopped
// by the exit.

#include "BatchCompany.h"
#include "WebServicePeer.h"
#include "app/DlgStarting.h"
#include "app/QtStartupUi.h"
#include "app/TrevantorApp.h"
#include "app/WebServices.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <future>

namespace {

using WebServicesWindowTest = BatchCompanyTest;

TEST_F(WebServicesWindowTest, TheWindowedStartStartsTheServiceAndTheExitStopsIt)
{
    SetKey("Empresa.ini", "AliasEmpresa", "Distribuciones Meseta", "ACME");
    SetKey("Config.ini", "Enviroment options", "WebServices", "yes");
    SetKey("Config.ini", "Enviroment options", "WebServicesPort", "0");
    CTrevantorApp app;
    {
        QtStartupUi ui(app);
        QTimer starting;
        QObject::connect(&starting, &QTimer::timeout, [] {
            if (auto* dialog = dynamic_cast<CDlgStarting*>(QApplication::activeModalWidget()))
                dialog->OnCancel();
        });
        starting.start(20);
        ASSERT_TRUE(app.InitInstance({}, ui));
        starting.stop();
        ASSERT_NE(app.WebServices(), nullptr);
        const int port = app.WebServices()->Port();
        EXPECT_TRUE(trv::test::AnswersCheckAliveWhileServing(port));
        // A modal dialog's own loop serves the operations' work: the client is answered while
        // the dialog is open, and the dialog closes only once it was.
        std::future<bool> answered;
        QDialog modal;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                modal.accept();
        });
        QTimer::singleShot(0, &modal, [&] {
            answered = std::async(std::launch::async, [port] {
                return trv::test::AnswersCheckAlive(port, "<iStatus>2</iStatus>");
            });
            poll.start(10);
        });
        modal.exec();
        EXPECT_TRUE(answered.get());

        if (QWidget* frame = dynamic_cast<QWidget*>(app.Frame()))
            frame->close();
        app.ExitInstance();
        EXPECT_EQ(app.WebServices(), nullptr);
        EXPECT_FALSE(trv::test::RawSoapClient(port).Connected());
    }
}

} // namespace
