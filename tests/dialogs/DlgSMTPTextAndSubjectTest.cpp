// The mail text window driven through its widgets, and what the document sends after it.

#include "dialogs/DlgSMTPTextAndSubject.h"

#include "../document/DocumentFixture.h"
#include "../document/RecordingMailClient.h"
#include "KLV/AppGlobals.h"
#include "KLV/Folders.h"
#include "QtTestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

namespace {

using MailTextWindow = CSmtpTextAndSubjectWindow;

// Creates the application in its constructor, so that a fixture can list it as its first base and
// have it ready before its other parts.
struct MailTextWidgetsFirst
{
    MailTextWidgetsFirst() { trv::test::EnsureApplication(); }
};

// The id must name a line edit of the window, because the result of the cast is dereferenced
// unchecked.
QLineEdit& MailEdit(MailTextWindow& window, int id)
{
    return *qobject_cast<QLineEdit*>(window.GetDlgItem(id));
}

// Types both texts, then ends as the case says; true when the window was still open before
// `end` ran, after Enter in each edit.
void DriveMailText(MailTextWindow& window, const std::function<void(MailTextWindow&)>& end,
                   bool& openAfterEnter)
{
    // Key events need an active window with focus, so the typing waits until the window is active.
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    openAfterEnter = true;
    // The subject contains a letter outside ASCII, written as its two UTF-8 bytes, to check that
    // it survives the way through the edit and back.
    for (const auto& [id, text] : {std::pair{MailTextWindow::kSubjectId, "Ruta \xc3\x81vila"},
                                   std::pair{MailTextWindow::kMessageId, "See the plan"}}) {
        QLineEdit& edit = MailEdit(window, id);
        edit.setFocus();
        QTest::keyClicks(&edit, QString::fromUtf8(text));
        QTest::keyClick(&edit, Qt::Key_Return);
        // Once Enter has closed the window the flag stays false, whatever the second edit does.
        openAfterEnter = openAfterEnter && window.isVisible();
    }
    end(window);
}

// Runs `end` on the window once it shows modally (after typing); rejects it if still open.
void WhenMailTextShows(const std::function<void(MailTextWindow&)>& end, bool& openAfterEnter)
{
    // Must be called before the window opens, because opening it blocks the caller. The timer
    // fires as soon as the modal event loop runs. The action is copied since this function has
    // returned by then, while the flag is held by reference and must live until the window closes.
    QTimer::singleShot(0, [end, &openAfterEnter] {
        auto* window = qobject_cast<MailTextWindow*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this callback, not the test.
        ASSERT_NE(window, nullptr);
        DriveMailText(*window, end, openAfterEnter);
        // Closes a window that the case left open, otherwise the modal loop would not end and the
        // test would hang.
        if (window->isVisible())
            static_cast<QDialog*>(window)->reject();
    });
}

// One way of leaving the window, with whether it should count as accepting the texts.
struct MailTextCase
{
    const char* name;
    std::function<void(MailTextWindow&)> end;
    bool accepted;
};

const MailTextCase kMailTextCases[] = {
    {"OK",
     [](MailTextWindow& window) {
         qobject_cast<QPushButton*>(window.GetDlgItem(MailTextWindow::kOkId))->click();
     },
     true},
    {"Cancel",
     [](MailTextWindow& window) {
         qobject_cast<QPushButton*>(window.GetDlgItem(IDCANCEL))->click();
     },
     false},
    {"Escape",
     [](MailTextWindow& window) { QTest::keyClick(&MailEdit(window, 1882), Qt::Key_Escape); },
     false},
};

// Bases are built in the order listed, so the application exists before the document fixture.
class MailTextTest : public MailTextWidgetsFirst, public DocumentTest
{
  protected:
    MailTextTest()
    {
        RegisterMailTextForm();
        trv::SetCompanyAlias("ACME");
        InstallProgramDefinitions();
        CreateTempFolder();
    }
};

TEST_F(MailTextTest, OnlyOkTakesTheTypedTextsAndEnterNeverCloses)
{
    for (const MailTextCase& c : kMailTextCases) {
        SCOPED_TRACE(c.name);
        CSmtpTextAndSubjectDialog dialog;
        // The subject goes in with a preset value and comes out changed only after OK. The typed
        // text then replaces the preset and is not added to it.
        std::string subject = "TREVANTOR ACME";
        std::string text;
        bool openAfterEnter = false;
        WhenMailTextShows(c.end, openAfterEnter);
        EXPECT_EQ(dialog.DoModal(subject, text), c.accepted);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(subject, c.accepted ? "Ruta \xc3\x81vila" : "TREVANTOR ACME");
        EXPECT_EQ(text, c.accepted ? "See the plan" : "");
    }
}

TEST_F(MailTextTest, ThePlansMailGoesOnlyAfterOk)
{
    RecordingMailPeer peer;
    CSmtpTextAndSubjectDialog dialog;
    WriteConfig("[SMTP options]\nReceiverEmail=ops@acme.org\n");
    auto document = NewDocument();
    document->SetMailClientFactory(peer.Factory());
    document->SetMailTextDialog(&dialog);
    for (const MailTextCase& c : kMailTextCases) {
        SCOPED_TRACE(c.name);
        // The peer serves all cases, so the mails of the case before must go first.
        peer.mails.clear();
        bool openAfterEnter = false;
        WhenMailTextShows(c.end, openAfterEnter);
        document->OnCmdMsg(33212);
        // The command returns once the window is closed, but the mail may still be on its way, so
        // the test waits before counting.
        document->WaitForMails();
        auto mails = peer.Mails();
        // Only delivered mails count; other entries of the peer are dropped.
        std::erase_if(mails, [](const auto& mail) { return !mail->delivered; });
        EXPECT_EQ(document->GetSmtpClientCount(), 0);
        ASSERT_EQ(mails.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(mails.front()->subject, "Ruta \xc3\x81vila");
            EXPECT_EQ(mails.front()->body.front(), "See the plan");
            // The window supplies only the texts, so the attachment comes from the document.
            EXPECT_EQ(mails.front()->attachments.size(), 1u);
        }
    }
}

} // namespace
