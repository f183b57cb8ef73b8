// The running program's custom output through a definition that asks which values to write: the
// output condition window the program installs opens, and the file holds only the chosen orders.

#include "KLV/Fetch.h"
#include "RunningFrameTest.h"
#include "dialogs/DlgWriteIfTrevantor.h"
#include "platform/UserPrompt.h"
#include "reports/ReportOutputs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <fstream>
#include <set>
#include <string>

namespace {

// "Results" of the planning tab: the custom output of every vehicle.
constexpr unsigned kCustomOutputCommand = 32795;

TEST_F(RunningFrameTest, ACustomOutputWritesOnlyTheOrdersChosenInTheConditionWindow)
{
    const std::string result = folder.File("result.txt");
    folder.Write("Data.ini", "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\n"
                             "DEFAULT=DD/MM/YYYY\n[DEFAULT]\nDECIMAL_SEP=.\n"
                             "[CUSTOMER_SCHEDULING_RESULT_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\n"
                             "BUILD_WRITE_IF=ORDER,ORDER_CODE\nFILENAME=" +
                                 result + "\n[CUSTOMER_SCHEDULING_RESULT]\nORDER_CODE=1\n");
    CFetch::ResetDefinitionFiles();
    trv::ClearProfileCache();
    document->SetReportOutputs(std::make_unique<CReportOutputs>(*document));
    document->OnPause();
    trv::RecordingUserPrompt prompt;
    const auto writtenCodes = [&result] {
        std::ifstream written(result);
        std::set<std::string> codes;
        for (std::string line; std::getline(written, line);)
            codes.insert(line.substr(0, line.find(';')));
        return codes;
    };
    // The window answers `keep` chosen, or is cancelled when `keep` is empty.
    const auto runAnswering = [this](const std::string& keep) {
        bool shown = false;
        QTimer::singleShot(0, [&shown, keep] {
            auto* window = qobject_cast<CDlgWriteIfTrevantor*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr) << "no output condition window";
            shown = true;
            auto* possible =
                qobject_cast<QTreeView*>(window->GetDlgItem(CDlgWriteIfTrevantor::kPossibleId));
            QAbstractItemModel& values = *possible->model();
            for (int row = 0; row < values.rowCount(); ++row)
                if (values.index(row, 0).data().toString().toStdString() == keep)
                    possible->selectionModel()->select(values.index(row, 0),
                                                       QItemSelectionModel::Select |
                                                           QItemSelectionModel::Rows);
            const int button = keep.empty() ? IDCANCEL : IDOK;
            qobject_cast<QAbstractButton*>(window->GetDlgItem(CDlgWriteIfTrevantor::kAddId))
                ->click();
            qobject_cast<QAbstractButton*>(window->GetDlgItem(button))->click();
        });
        EXPECT_TRUE(document->OnCmdMsg(kCustomOutputCommand));
        EXPECT_TRUE(shown);
    };
    // Cancelled, the condition restricts nothing: every served order is written.
    runAnswering("");
    const std::set<std::string> served = writtenCodes();
    ASSERT_GT(served.size(), 1u);
    const std::string chosen = *served.rbegin();
    runAnswering(chosen);
    EXPECT_EQ(writtenCodes(), std::set<std::string>{chosen});
}

} // namespace
