#include "app/OptionDialogs.h"

#include "document/TrevantorDoc.h"

COptionDialogs::COptionDialogs(QWidget* frame, const CTrevantorDoc& document)
    : m_setDate(frame),
      m_stopOptions([&document] { return ProbeStopConditions(document.Engine()); }, frame)
{
    RegisterSetDateForms();
    RegisterStopOptionsForm();
}
