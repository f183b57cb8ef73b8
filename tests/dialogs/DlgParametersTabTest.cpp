// The planning parameters dialog over a document: its pages, the company file's box, OK writing
// the pages' values and Cancel writing nothing.

#include "dialogs/DlgParametersTab.h"

#include "../document/DocumentFixture.h"
#include "QtTestApplication.h"
#include "controls/ControlsForms.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgRoutingModeTab.h"
#include "dialogs/DlgUserParameters.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSlider>

#include <memory>
#include <string>

namespace {

class DlgParametersTabTest : public DocumentTest
{
  protected:
    DlgParametersTabTest()
    {
        trv::test::EnsureApplication();
        RegisterControlsForms();
        RegisterUserParametersForm();
        RegisterProfileForms();
        RegisterRoutingModeForms();
        folder.Write("Params.ini", "[Parameters]\nCostFactor=3\nKmFactor=4\n");
        WriteConfig("[Enviroment options]\nGuardarParamsTambienLocal=YES\n");
        document = NewDocument();
    }

    std::unique_ptr<CdlgParametersTab> Open()
    {
        auto dialog = std::make_unique<CdlgParametersTab>(*document);
        EXPECT_TRUE(dialog->Create());
        dialog->show();
        return dialog;
    }
    static QSlider& CostSlider(const CdlgParametersTab& dialog)
    {
        return *qobject_cast<QSlider*>(
            dialog.GetPage(0)->GetDlgItem(CDlgUserParameters::kRows[0].sliderId));
    }

    std::unique_ptr<CTrevantorDoc> document;
};

// A new plan: the weighting, routing and profile pages, no company-file box, the record
// controls hidden; OK stores the moved weight in memory and in the company's file.
TEST_F(DlgParametersTabTest, NewPlanPagesAndOk)
{
    auto dialog = Open();
    ASSERT_EQ(dialog->GetPageCount(), 3);
    EXPECT_EQ(dialog->GetCurrentPage(), 0);
    EXPECT_EQ(dialog->PlanParametersFile(), "");
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kOptionId)->isVisible());
    EXPECT_FALSE(dialog->GetDlgItem(CdlgParametersTab::kFirstId)->isVisible());
    EXPECT_EQ(CostSlider(*dialog).value(), 3);

    CostSlider(*dialog).setValue(20);
    dialog->OnOK();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(UserParameters().CostFactor, 20);
    EXPECT_EQ(UserParameters().KmFactor, 4);
    trv::ClearProfileCache();
    EXPECT_EQ(trv::GetProfileInt("Parameters", "CostFactor", -1, folder.File("Params.ini")), 20);
}

// Cancel after moving a weight: the parameters file and Config.ini are byte-identical and the
// parameters unchanged.
TEST_F(DlgParametersTabTest, CancelWritesNothing)
{
    const std::string params = trv::test::ReadFileBytes(folder.File("Params.ini"));
    const std::string config = trv::test::ReadFileBytes(folder.File("Config.ini"));
    auto dialog = Open();
    CostSlider(*dialog).setValue(20);
    dialog->OnCancel();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Params.ini")), params);
    EXPECT_EQ(trv::test::ReadFileBytes(folder.File("Config.ini")), config);
    EXPECT_EQ(UserParameters().CostFactor, 3);
}

} // namespace
