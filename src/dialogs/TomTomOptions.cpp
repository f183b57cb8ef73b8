/*
 * Builds the navigation page, loads its options and tests the fleet account without blocking the
 * window. Typing restarts a short delay, the delay starts a worker thread, and its answer comes
 * back through the dispatcher to the status picture. Saving uses a separate, awaited test whose
 * answer waits in m_connectedAtOk until SaveOptions has stored the options. The poll check box
 * takes effect at once, so OnCancel has to undo it from the values noted in OnInitDialog.
 */
#include "dialogs/TomTomOptions.h"

#include "KLV/TomTomWork.h"
#include "KLV/Translate.h"
#include "controls/ControlView.h"
#include "controls/FormPlacement.h"
#include "dialogs/OptionPageCaptions.h"
#include "document/TimerService.h"
#include "document/TrevantorDoc.h"
#include "params/ParameterTimers.h"
#include "params/Parameters.h"
#include "platform/Dispatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <chrono>
#include <future>
#include <thread>

namespace {

using NavigationPage = CTomTomOptions;

constexpr int kFilesCaptionId = 1373;
constexpr int kServiceCaptionId = 1374;

// One row per account field, used to build the edits, fill them and read them back. A field added
// here needs no further code in those three places.
struct TAccountEdit
{
    int id;
    const char* label;
    // Pointer to member: `account.*edit.field` reaches the string of this row in whichever account
    // is at hand.
    std::string TFleetAccount::*field;
};

constexpr TAccountEdit kAccountEdits[] = {
    {NavigationPage::kAccountId, "account_tomtom", &TFleetAccount::account},
    {NavigationPage::kUserId, "user_tomtom", &TFleetAccount::user},
    {NavigationPage::kPasswordId, "pass_tomtom", &TFleetAccount::password},
    {NavigationPage::kUrlId, "url_tomtom", &TFleetAccount::url},
    {NavigationPage::kApiKeyId, "Api Key", &TFleetAccount::apiKey},
};

QCheckBox* NavigationPageCheck(QDialog& dialog, int id, const QRect& place, const char* key)
{
    auto* box = new QCheckBox;
    box->setText(QString::fromLatin1(key));
    return Placed(dialog, id, place, box);
}

void NavigationPageCaption(QDialog& dialog, int id, int top, const char* key)
{
    Placed(dialog, id, QRect(10, top, 500, 20), new CControlView)
        ->setText(QString::fromLatin1(key));
}

void BuildTomTomOptionsForm(QDialog& dialog)
{
    dialog.setWindowTitle("TomTom");
    NavigationPageCaption(dialog, kFilesCaptionId, 8, "Tom-TomFile");
    NavigationPageCheck(dialog, NavigationPage::kFilesId, QRect(20, 34, 400, 20),
                        "GenerateTomTomFiles");
    NavigationPageCheck(dialog, NavigationPage::kOneTripOneFileId, QRect(20, 58, 400, 20),
                        "OneTripOneFile");
    Placed(dialog, 0, QRect(20, 84, 160, 20), new QLabel("Tom-TomOutputFolder"));
    Placed(dialog, NavigationPage::kFolderId, QRect(180, 82, 280, 24), new QLineEdit);
    Placed(dialog, NavigationPage::kBrowseId, QRect(464, 82, 40, 24),
           new QPushButton(QStringLiteral(". . .")));
    NavigationPageCaption(dialog, kServiceCaptionId, 120, "Tom-TomWeb");
    int top = 146;
    // Five rows 28 apart run from 146 to 258 and leave top at 286. The status line goes there, the
    // poll box at 314, and the form ends at a height of 346.
    for (const TAccountEdit& edit : kAccountEdits) {
        Placed(dialog, 0, QRect(20, top, 160, 20), new QLabel(edit.label));
        auto* line = Placed(dialog, edit.id, QRect(180, top - 2, 280, 24), new QLineEdit);
        if (edit.id == NavigationPage::kPasswordId)
            line->setEchoMode(QLineEdit::Password);
        top += 28;
    }
    Placed(dialog, 0, QRect(20, top, 160, 20), new QLabel("StatusConexion"));
    Placed(dialog, NavigationPage::kStatusId, QRect(180, top - 2, 24, 24), new QLabel);
    NavigationPageCheck(dialog, NavigationPage::kPollId, QRect(20, top + 28, 400, 20),
                        "CheckServicesStatusWebfleet");
    dialog.resize(524, top + 60);
}

} // namespace

void RegisterTomTomOptionsForm()
{
    RegisterDialogForm(CTomTomOptions::kTemplateId, BuildTomTomOptionsForm);
}

// The test is copied into worker threads and called there, so it must not touch widgets.
CTomTomOptions::CTomTomOptions(CTrevantorDoc& document, FleetAccountTest test)
    : CTab(kTemplateId), m_document(document), m_test(std::move(test))
{
    m_testDelay.setSingleShot(true);
    m_testDelay.setInterval(kTestDelayMs);
    connect(&m_testDelay, &QTimer::timeout, this, [this] { StartAccountTest(); });
}

// A test still running answers into nothing: its answer finds no page.
CTomTomOptions::~CTomTomOptions() = default;

bool CTomTomOptions::IsChecked(int id) const
{
    const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(id));
    // A missing control, or one that is no check box, counts as not ticked.
    return box != nullptr && box->isChecked();
}

bool CTomTomOptions::OnInitDialog()
{
    CTab::OnInitDialog();
    StyleOptionCaptions(*this, {kFilesCaptionId, kServiceCaptionId});
    m_options = LoadNavigationOptions();
    // Noted before the click handler is connected, as a click writes this parameter straight away.
    m_pollAtOpening = UserParameters().CompruebaEstadoServiciosWebfleet;
    const std::map<unsigned, int> armed = m_document.Timers().ArmedTimers();
    // When the poll timer is not armed the period stays empty, which tells OnCancel to kill the
    // timer and not to set it.
    if (const auto poll = armed.find(kTimerFleetServicePoll); poll != armed.end())
        m_pollPeriodAtOpening = poll->second;
    // These lookups are used without a null check, so the form builder must have created every id
    // with the widget type expected here.
    qobject_cast<QCheckBox*>(GetDlgItem(kFilesId))->setChecked(m_options.tomTomFiles);
    qobject_cast<QCheckBox*>(GetDlgItem(kOneTripOneFileId))->setChecked(m_options.oneTripOneFile);
    qobject_cast<QCheckBox*>(GetDlgItem(kPollId))->setChecked(m_options.statusPoll);
    qobject_cast<QLineEdit*>(GetDlgItem(kFolderId))
        ->setText(QString::fromStdString(m_options.outputFolder));
    const bool enabled = bTomTomWorkEnabled != 0;
    for (const TAccountEdit& edit : kAccountEdits) {
        auto* line = qobject_cast<QLineEdit*>(GetDlgItem(edit.id));
        // Filled before textChanged is connected, so loading the stored account does not count as
        // typing.
        line->setText(QString::fromStdString(m_options.account.*edit.field));
        line->setEnabled(enabled);
        connect(line, &QLineEdit::textChanged, this, [this] { OnAccountChanged(); });
    }
    // Opening starts no test; the picture shows the connection state known so far.
    ShowStatus(enabled && bTomTomWorkConnected != 0);
    connect(qobject_cast<QCheckBox*>(GetDlgItem(kPollId)), &QCheckBox::clicked, this,
            [this] { OnPollClicked(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kBrowseId)), &QPushButton::clicked, this,
            [this] { OnBrowseFolder(); });
    m_initialised = true;
    return true;
}

// Reads the widgets, so it belongs on the GUI thread; tests receive the returned copy.
TFleetAccount CTomTomOptions::TypedAccount() const
{
    TFleetAccount account;
    for (const TAccountEdit& edit : kAccountEdits)
        account.*edit.field =
            qobject_cast<const QLineEdit*>(GetDlgItem(edit.id))->text().toStdString();
    return account;
}

void CTomTomOptions::ShowStatus(bool connected)
{
    m_showsConnected = connected;
    auto* picture = qobject_cast<QLabel*>(GetDlgItem(kStatusId));
    const QStyle::StandardPixmap icon =
        connected ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton;
    picture->setPixmap(style()->standardIcon(icon).pixmap(20, 20));
}

void CTomTomOptions::OnAccountChanged()
{
    // Every edit cancels the pending test, and a complete account starts the 500 ms again. An
    // incomplete one leaves the delay stopped.
    m_testDelay.stop();
    if (!m_initialised || bTomTomWorkEnabled == 0 || !TypedAccount().IsComplete())
        return;
    m_testDelay.start();
}

void CTomTomOptions::StartAccountTest()
{
    // If test 3 is still running when test 4 starts, the answer carrying 3 no longer matches and
    // is dropped.
    const int generation = ++*m_testGeneration;
    ++m_testsStarted;
    const QPointer<CTomTomOptions> page(this);
    // The account is read here, before the thread starts, and the thread works on its own copies.
    // It is detached, so closing the page does not wait for a slow service. The page is only
    // dereferenced in the posted function, after the QPointer has shown that it still exists.
    std::thread([test = m_test, account = TypedAccount(), page, generation] {
        const int answer = test(account);
        trv::GetDispatcher().Post([page, generation, answer] {
            // Only the newest test of a page still open is shown.
            if (page && *page->m_testGeneration == generation)
                page->ShowStatus(answer == 0);
        });
    }).detach();
}

void CTomTomOptions::OnPollClicked()
{
    const bool poll = IsChecked(kPollId);
    // Tells OnCancel that there is something to undo.
    m_pollClicked = true;
    UserParameters().CompruebaEstadoServiciosWebfleet = poll ? 1 : 0;
    if (poll)
        m_document.SetTimer(kTimerFleetServicePoll, kPollPeriodMs);
    else
        m_document.KillTimer(kTimerFleetServicePoll);
}

void CTomTomOptions::OnBrowseFolder()
{
    auto* folder = qobject_cast<QLineEdit*>(GetDlgItem(kFolderId));
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QString::fromStdString(Translate("SelectTomTomOutputFolder")), folder->text());
    // A cancelled folder dialog returns an empty string, and the typed folder stays.
    if (!chosen.isEmpty())
        folder->setText(chosen);
}

void CTomTomOptions::TestAccountForSave()
{
    // Three outcomes: empty when the service is disabled, false when the account is incomplete or
    // the test fails, true when it answers 0.
    m_connectedAtOk.reset();
    if (bTomTomWorkEnabled == 0)
        return;
    const TFleetAccount account = TypedAccount();
    if (!account.IsComplete()) {
        m_connectedAtOk = false;
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::future<int> answer = std::async(std::launch::async, m_test, account);
    // The window keeps painting while the service answers; input waits.
    while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The cursor comes back before get(), which would rethrow an exception from the test and skip
    // what follows.
    QApplication::restoreOverrideCursor();
    m_connectedAtOk = answer.get() == 0;
}

bool CTomTomOptions::SaveOptions()
{
    // An answer already obtained by TestAccountForSave is used as it is, so the service is not
    // asked twice for one save.
    if (!m_connectedAtOk && bTomTomWorkEnabled != 0)
        TestAccountForSave();
    // Options not assigned below keep the values loaded at opening.
    TNavigationOptions options = m_options;
    options.tomTomFiles = IsChecked(kFilesId);
    options.oneTripOneFile = IsChecked(kOneTripOneFileId);
    options.outputFolder = qobject_cast<QLineEdit*>(GetDlgItem(kFolderId))->text().toStdString();
    options.account = TypedAccount();
    StoreNavigationOptions(options);
    // Without an answer the global flag stays untouched. The dereference reads the tested result,
    // not whether there is one.
    if (m_connectedAtOk)
        bTomTomWorkConnected = *m_connectedAtOk ? 1 : 0;
    // The answer serves one save; a later one tests again, as the account may have changed.
    m_connectedAtOk.reset();
    m_restored = true; // what OK stored stays
    return true;
}

void CTomTomOptions::OnCancel()
{
    m_testDelay.stop();
    // An answer still on its way then carries an older number and cannot change the picture of a
    // cancelled page.
    ++*m_testGeneration;
    // Without a click the timer is left running undisturbed. m_restored makes this happen once,
    // and never after a save.
    if (!m_restored && m_pollClicked) {
        m_restored = true;
        UserParameters().CompruebaEstadoServiciosWebfleet = m_pollAtOpening;
        // The period noted at opening is used, not kPollPeriodMs: a timer found at 30000 goes back
        // to 30000.
        if (m_pollPeriodAtOpening)
            m_document.SetTimer(kTimerFleetServicePoll, *m_pollPeriodAtOpening);
        else
            m_document.KillTimer(kTimerFleetServicePoll);
    }
    CTab::OnCancel();
}
