/*
 * Registers the forms of the option dialogs, keeps the date, finish-option and output-condition
 * dialogs for one frame, and opens the order, truck or resource options on request. The output
 * condition's builder is put in a program-wide slot on construction, and the destructor gives the
 * slot back to the builder found there.
 */
#include "app/OptionDialogs.h"

#include "controls/ControlsForms.h"
#include "dialogs/DlgOrderOptions.h"
#include "dialogs/DlgParametersTabProfiles.h"
#include "dialogs/DlgResourcesOptionsTab.h"
#include "dialogs/DlgTruckOptions.h"
#include "dialogs/DlgUserParameters.h"
#include "dialogs/DlgUserParametersExtended.h"
#include "dialogs/MultiDayParams.h"
#include "document/TrevantorDoc.h"
#include "document/WriteIfBuilder.h"

// The finish options' lambda captures the document by reference, so the document must live as long
// as that lambda can be called.
COptionDialogs::COptionDialogs(QWidget* frame, const CTrevantorDoc& document)
    : m_frame(frame), m_setDate(frame),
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
    RegisterOrderOptionsForm();
    RegisterTruckOptionsForm();
    RegisterResourcesOptionsForms();
    // Comes last, and keeps the replaced builder for the destructor to put back.
    m_previousOutputCondition = SetWriteIfBuilder(&m_outputCondition);
}

COptionDialogs::~COptionDialogs()
{
    // Only while still installed: a later installation keeps its place.
    if (GetWriteIfBuilder() == &m_outputCondition)
        SetWriteIfBuilder(m_previousOutputCondition);
}

void COptionDialogs::Show(TOptionsDialog dialog, CTrevantorDoc& document)
{
    // Each dialog lives just for its modal run; a value other than these three opens nothing.
    if (dialog == TOptionsDialog::orders) {
        CDlgOrderOptions orderOptions(document, m_frame);
        orderOptions.DoModal();
    } else if (dialog == TOptionsDialog::trucks) {
        CDlgTruckOptions truckOptions(document);
        truckOptions.DoModal();
    } else if (dialog == TOptionsDialog::resources) {
        CDlgResourcesOptionsTab resourcesOptions(document, m_frame);
        resourcesOptions.DoModal();
    }
}
