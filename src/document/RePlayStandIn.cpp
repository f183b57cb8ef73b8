// Stand-in of the applications run before loading. This file goes when they land.

#include "KLV/Trace.h"
#include "document/TrevantorDoc.h"

void CTrevantorDoc::CheckExtraActionsBeforeLoad()
{
    TRV_TRACE(2, "CTrevantorDoc::CheckExtraActionsBeforeLoad",
              "Aplicaciones antes de cargar sin implementar todavía");
}
