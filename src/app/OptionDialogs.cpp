#include "app/OptionDialogs.h"

COptionDialogs::COptionDialogs(QWidget* frame, const CTrevantorDoc&) : m_setDate(frame)
{
    RegisterSetDateForms();
}
