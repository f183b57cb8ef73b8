// Stand-ins of operations other work provides: the restart of a running plan, the deferred stop
// and the applications run before loading. This file goes when they land.

#include "KLV/Trace.h"
#include "document/TrevantorDoc.h"
#include "optimiser/EngineRestart.h"
#include "platform/Dispatcher.h"

int CTrevantorDoc::RePlay(bool append, bool quiet)
{
    if (!pEngine.load())
        return 1;
    return RestartEngine(*this, append, quiet) ? 1 : 0;
}

void CTrevantorDoc::RequestDeferredStop()
{
    trv::GetDispatcher().Post([alive = std::weak_ptr<CTrevantorDoc*>(m_alive)] {
        const std::shared_ptr<CTrevantorDoc*> document = alive.lock();
        if (!document)
            return;
        CTrevantorDoc& self = **document;
        const int asked = self.bAskUser;
        self.bAskUser = 0;
        self.StopAndSave();
        self.bAskUser = asked;
    });
}

void CTrevantorDoc::CheckExtraActionsBeforeLoad()
{
    TRV_TRACE(2, "CTrevantorDoc::CheckExtraActionsBeforeLoad",
              "Aplicaciones antes de cargar sin implementar todavía");
}
