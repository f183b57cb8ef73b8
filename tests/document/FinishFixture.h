#pragma once

// A plan that can be saved, a document whose finishing, backups and close are its own, outputs
// and additional applications that record what they were asked, and the user's state folder
// inside the test's folder.

#include "KLV/AppGlobals.h"
#include "KLV/Gen.h"
#include "RunDocumentFixture.h"
#include "TestPaths.h"
#include "document/AdditionalMenus.h"
#include "document/WebExport.h"
#include "model/ModelContext.h"
#include "params/ParameterFiles.h"
#include "params/TrevantorVariables.h"
#include "platform/UserPrompt.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Only the file chooser of an unnamed plan's save is recorded: everything else is the document's.
class FinishDocument : public CTrevantorDoc
{
  public:
    using CTrevantorDoc::CTrevantorDoc;

    int ThreadCount() const override { return 2; }
    void OnFileSaveAs() override { ++savesAs; }

    int savesAs = 0;
};

class RecordingOutputs : public ReportOutputs
{
  public:
    bool Generate(int kind, const trv::OleDate&, const std::string&,
                  const TPlanSnapshot& plan) override
    {
        kinds.push_back(kind);
        plans.push_back(&plan);
        return succeed;
    }
    // The saturation files and the routes report ask the document for their plan, as the real
    // ones do.
    bool WriteSaturationIndexFiles() override
    {
        ++saturationFiles;
        if (document != nullptr)
            KeepPlan(document->IncumbentPlanSnapshot());
        return true;
    }
    bool GenerateRoutesReport() override
    {
        ++routes;
        if (document != nullptr)
            KeepPlan(document->CurrentPlanSnapshot());
        return true;
    }
    bool GenerateTOMTOMWeb(int row, int trip) override
    {
        uploads.push_back({row, trip});
        pausedAtUpload.push_back(document != nullptr && document->IsPaused());
        return true;
    }
    bool GenerateTOMTOMFiles() override
    {
        ++navigationFiles;
        return true;
    }

    void KeepPlan(TPlanSnapshotPtr plan)
    {
        plans.push_back(plan.get());
        keptPlans.push_back(std::move(plan));
    }

    std::vector<int> kinds;
    // The plan each output read, in order; those the document handed out are kept alive, so
    // that a later plan cannot reuse an address.
    std::vector<const TPlanSnapshot*> plans;
    std::vector<TPlanSnapshotPtr> keptPlans;
    bool succeed = true;
    int saturationFiles = 0;
    int routes = 0;
    std::vector<std::pair<int, int>> uploads;
    std::vector<bool> pausedAtUpload;
    int navigationFiles = 0;
    CTrevantorDoc* document = nullptr;
};

class RecordingMenus : public CAdditionalMenuHandler
{
  public:
    void OnAdditionalMenu(unsigned command) override { commands.push_back(command); }
    std::vector<unsigned> commands;
};

class FinishTest : public RunDocumentTest
{
  protected:
    FinishTest() : state("XDG_STATE_HOME", folder.File("state"))
    {
        // The plan's definitions, as the program folder holds them.
        std::filesystem::copy_file(trv::test::ProgramDir() + "/Data.ini", folder.File("Data.ini"));
        std::filesystem::copy(trv::test::ProgramDir() + "/Languages", folder.File("Languages"),
                              std::filesystem::copy_options::recursive);
        ResetTrevantorVariables();
        trv::SetCompanyName("ACME");
        UserMenusFilePath = folder.File("UserMenus.ini");
    }

    // A plan of orders and pairs on the map, dated, with recording outputs and applications.
    std::unique_ptr<FinishDocument> OpenPlan() { return Wire(Open<FinishDocument>()); }
    // The same plan with a run started paused.
    std::unique_ptr<FinishDocument> StartPausedPlan()
    {
        return Wire(StartPaused<FinishDocument>());
    }

    std::unique_ptr<FinishDocument> Wire(std::unique_ptr<FinishDocument> document)
    {
        ModelContext().planningDate = trv::OleDate(2025, 3, 12);
        auto owned = std::make_unique<RecordingOutputs>();
        outputs = owned.get();
        outputs->document = document.get();
        document->SetReportOutputs(std::move(owned));
        document->SetAdditionalMenuHandler(&menus);
        return document;
    }

    void WriteUserMenus(const std::string& text) { folder.Write("UserMenus.ini", text); }

    std::string CopiesFolder() const
    {
        return folder.File("state") + "/Trevantor/Copias de Seguridad/";
    }

    // The file names in the copies' folder, in name order.
    std::vector<std::string> CopyNames() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(CopiesFolder(), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    trv::test::EnvironmentOverride state;
    RecordingOutputs* outputs = nullptr;
    RecordingMenus menus;
    trv::RecordingUserPrompt prompt;
};
