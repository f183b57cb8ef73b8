// The saturation indices written through the document: timer 178 and the save with
// "UpdateOutput" leave the three tables of the company's saturation file, under the step lock;
// without the file, a definition or an engine nothing is written.

#include "KLV/AppGlobals.h"
#include "KLV/CriticalSection.h"
#include "RunDocumentFixture.h"
#include "document/DlgStopOptions.h"
#include "model/ModelContext.h"
#include "platform/Profile.h"
#include "platform/UserPrompt.h"
#include "reports/ReportOutputs.h"
#include "reports/Reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The reports' own outputs, noting whether the step lock was held when the indices were asked.
class StepNotingOutputs : public CReportOutputs
{
  public:
    using CReportOutputs::CReportOutputs;
    bool WriteSaturationIndexFiles() override
    {
        stepLockHeld.push_back(trv::GetStepCriticalSection().HeldByCurrentThread());
        return CReportOutputs::WriteSaturationIndexFiles();
    }
    std::vector<bool> stepLockHeld;
};

// The document's own saving; a small team of search threads.
class SaturationDocument : public CTrevantorDoc
{
  public:
    using CTrevantorDoc::CTrevantorDoc;
    int ThreadCount() const override { return 2; }
};

const char* const kSaturationOutputs[] = {"IS_CENTRO_CARGA", "IS_TRAMO_HORARIO", "IS_RECURSO"};

class SaturationDocumentTest : public RunDocumentTest
{
  protected:
    SaturationDocumentTest() { trv::SetCompanyAlias("acme"); }

    // The saturation file in the company's folder; `skip` leaves that definition out.
    void WriteSaturationFile(const std::string& skip = "")
    {
        std::string text =
            "[BOOL]\nDEFAULT=1,0\n[TIME]\nDEFAULT=HH:MM\n[DATE]\nDEFAULT=DD/MM/YYYY\n"
            "[DEFAULT]\nDECIMAL_SEP=.\n[Timer]\nTimer=3\nPercent Cambios=5\n"
            "[Transportista]\nCodigo=CARR1\n"
            "[TramosHorarios]\nInicio=480,720\nFin=720,960\n";
        for (const std::string name : kSaturationOutputs) {
            if (name == skip)
                continue;
            text += "[" + name + "_FORMAT]\nTYPE=ASCII\nSEPARATOR=;\nFILENAME=" + OutputPath(name) +
                    "\n[" + name +
                    "]\nIS_FECHA=1\nIS_HORA=2\nIS_TRANSPORTISTA=3\nIS_CENTRO_CARGA=4\n"
                    "IS_OCUPACION=5\n";
        }
        folder.Write("acme/Configuration/acme_IS.ini", text);
        trv::ClearProfileCache();
    }
    std::string OutputPath(const std::string& name) const
    {
        return folder.File("out/" + name + ".txt");
    }
    // The lines of an output; none when it does not exist.
    std::vector<std::string> OutputLines(const std::string& name) const
    {
        std::ifstream in(OutputPath(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void RemoveOutputs()
    {
        std::filesystem::remove_all(folder.File("out"));
        std::filesystem::create_directories(folder.File("out"));
    }
    // One loading centre at the depot, besides the plan the engine was started on.
    static void AddCentre()
    {
        CWareHouse& centre = *ModelContext().wareHouses.AddWareHouse();
        centre.location.code = "W1";
        centre.location.nodeIndex = 0;
    }
    // Every pair has a row per slot at the centre, then the slot's and the centre's sums.
    void ExpectTheThreeTables(int pairs)
    {
        EXPECT_EQ(OutputLines("IS_RECURSO").size(), static_cast<std::size_t>(2 * pairs));
        EXPECT_EQ(OutputLines("IS_TRAMO_HORARIO").size(), 2u);
        const std::vector<std::string> centres = OutputLines("IS_CENTRO_CARGA");
        ASSERT_EQ(centres.size(), 1u);
        EXPECT_EQ(centres[0].rfind("20261215;0930;CARR1;W1;", 0), 0u) << centres[0];
    }

    trv::RecordingUserPrompt prompt;
};

} // namespace

TEST_F(SaturationDocumentTest, TheTimerAndTheSaveWithUpdateOutputWriteTheTablesUnderTheStepLock)
{
    WriteSaturationFile();
    RemoveOutputs();
    auto document = StartPaused<SaturationDocument>();
    document->OnPlay();
    ModelContext().planningDate = trv::OleDate(2025, 3, 12);
    // One reading of the clock stamps every record.
    ModelContext().clock = [] { return TClockReading{2026, 12, 15, 9, 30}; };
    AddCentre();
    auto owned = std::make_unique<StepNotingOutputs>(*document);
    StepNotingOutputs* outputs = owned.get();
    document->SetReportOutputs(std::move(owned));
    const int pairs = Resources().pairs.GetSize();

    timers->FireNow(178); // the first check only takes the cost
    EXPECT_TRUE(OutputLines("IS_RECURSO").empty());
    document->OnPlay(); // paused: the best cost stands still for over a minute
    now += 61;
    document->OnPlay();
    now += 61;
    document->UpdateRunSeconds();
    timers->FireNow(178);
    EXPECT_EQ(outputs->stepLockHeld, std::vector<bool>{true});
    ExpectTheThreeTables(pairs);

    RemoveOutputs();
    TStopOptions output;
    output.UpdateOutput = true;
    views.stopOptions.answer = output;
    EXPECT_TRUE(document->SaveData(1));
    EXPECT_EQ(outputs->stepLockHeld, (std::vector<bool>{true, true}));
    ExpectTheThreeTables(pairs);
    StopQuietly(*document);
}

TEST_F(SaturationDocumentTest, WithoutFileDefinitionOrEngineNothingIsWritten)
{
    struct Case
    {
        const char* name;
        bool file;
        const char* missing;
        bool engine;
    };
    const Case cases[] = {
        {"no saturation file", false, "", true},
        {"a definition missing", true, "IS_TRAMO_HORARIO", true},
        {"no engine", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.File("acme"));
        if (c.file)
            WriteSaturationFile(c.missing);
        trv::ClearProfileCache();
        RemoveOutputs();
        for (const char* name : kSaturationOutputs)
            std::ofstream(OutputPath(name)) << "earlier\n";
        std::unique_ptr<SaturationDocument> document =
            c.engine ? StartPaused<SaturationDocument>() : Open<SaturationDocument>();
        AddCentre();
        EXPECT_FALSE(CReports(*document).CalculaIndiceSaturacion());
        for (const char* name : kSaturationOutputs)
            EXPECT_EQ(OutputLines(name), std::vector<std::string>{"earlier"}) << name;
        if (c.engine)
            StopQuietly(*document);
    }
}
