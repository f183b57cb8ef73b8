#pragma once

// The main window over a small random plan placed on the map, its search started: what the
// frame's tests of tool windows and editors share.

#include "DocumentProcess.h"
#include "RunFixture.h"
#include "TempFolder.h"
#include "WidgetTest.h"
#include "app/MainFrm.h"
#include "document/TimerService.h"
#include "optimiser/TrevantorEngine.h"
#include "platform/Profile.h"

#include <memory>

class RunningFrameTest : public trv::test::WidgetTest
{
  protected:
    RunningFrameTest()
    {
        folder.Write("Config.ini",
                     "[Algoritmo Genetico]\nPoblacion=12\nCalculosPorGeneracion=6\nPrioridad=0\n"
                     "[Enviroment options]\nShow Rejected=NO\n[Colors]\nWork=255\n");
        trv::ClearProfileCache();
        plan.BuildRandom(8, 3);
        plan.PlaceOnMap();
        UserParameters().EuclideanInEffect = 1;
        // The seat picture: the trip window lists every customer of the trip.
        UserParameters().ApuraHorarioFactoriaHastaElFinal = 1;
        document = std::make_unique<CTrevantorDoc>(nullptr);
        document->SetAskUser(false);
        document->SetTimerService(std::make_unique<CManualTimerService>());
        frame = std::make_unique<CMainFrame>(*document, "Trevantor");
        frame->SetProcessTempFolder({});
        frame->OnCreate(*document, false);
        frame->resize(900, 700);
        frame->show();
        document->OnPlay();
    }
    ~RunningFrameTest() override
    {
        if (document->Engine() != nullptr)
            document->StopStop();
        frame.reset();
    }

    CTrevantorEngine& Engine() { return *document->Engine(); }

    trv::test::ProgramFolder folder;
    CleanProgram clean;
    CRunFixture plan;
    std::unique_ptr<CTrevantorDoc> document;
    std::unique_ptr<CMainFrame> frame;
};
