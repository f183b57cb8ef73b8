#include "app/OptionDialogs.h"

#include "controls/ControlsForms.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgUserParameters.h"
#include "dialogs/DlgUserParametersExtended.h"
#include "dialogs/MultiDayParams.h"
#include "document/TrevantorDoc.h"
#include "document/WriteIfBuilder.h"

COptionDialogs::COptionDialogs(QWidget* frame, const CTrevantorDoc& document)
    : m_setDate(frame),
      m_stopOptions([&document] { return ProbeStopConditions(document.Engine()); }, frame),
      m_outputCondition(frame)
{
    RegisterSetDateForms();
    RegisterStopOptionsForm();
    RegisterControlsForms();
    RegisterProfileForms();
    RegisterUserParametersForm();
    RegisterMultiDayParamsForm();
    RegisterUserParametersExtendedForm();
    m_previousOutputCondition = SetWriteIfBuilder(&m_outputCondition);
}

COptionDialogs::~COptionDialogs()
{
    // Only while still installed: a later installation keeps its place.
    if (GetWriteIfBuilder() == &m_outputCondition)
        SetWriteIfBuilder(m_previousOutputCondition);
}
