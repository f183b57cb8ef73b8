#pragma once

#include "model/Condicionantes.h"

// The definition lists only the record editors read: the additional-information fields of
// orders and of resources, and the catalogue variables their all-variables pages list. They
// start empty and are emptied with the model (ResetModelContext).
struct CEditorDefinitions
{
    CListaAddOrdersInfo orderInfoDefinitions;
    CListaAddResourcesInfo resourceInfoDefinitions;
    CListaOrdersInfo orderAllVariables;
    CListaTrucksInfo resourceAllVariables;
};

CEditorDefinitions& EditorDefinitions();
