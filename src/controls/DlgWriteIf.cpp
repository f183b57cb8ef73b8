/*
 * Passes the fixed template id to CGeneralDlg and nothing more.
 */
#include "controls/DlgWriteIf.h"

CDlgWriteIf::CDlgWriteIf(QWidget* parent) : CGeneralDlg(kTemplateId, parent) {}
