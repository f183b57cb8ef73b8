#include "controls/DockPane.h"

#include "controls/GeneralDlg.h"

CGeneralDockablePane::~CGeneralDockablePane()
{
    // The creator deletes the dialog: take it out before Qt would delete it with the pane.
    if (m_dialog != nullptr && widget() == m_dialog) {
        setWidget(nullptr);
        m_dialog->setParent(nullptr);
    }
}

bool CGeneralDockablePane::Create(const std::string& caption, unsigned templateId,
                                  CGeneralDlg* dialog, QWidget* parent, const QRect& area,
                                  int paneId)
{
    m_templateId = templateId;
    m_dialog = dialog;
    setParent(parent);
    setObjectName(QString::number(paneId));
    setWindowTitle(QString::fromStdString(caption));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    if (!area.isEmpty())
        setGeometry(area);
    if (dialog == nullptr || dialog->GetTemplateId() != templateId || templateId == 0) {
        m_dialog = nullptr;
        return false;
    }
    // A child widget, not a window of its own: the pane's layout keeps it filling the pane.
    dialog->setParent(this, Qt::Widget);
    if (!dialog->Create() || !dialog->IsInitialised()) {
        dialog->setParent(nullptr);
        m_dialog = nullptr;
        return false;
    }
    dialog->setWindowFlags(Qt::Widget);
    setWidget(dialog);
    dialog->show();
    return true;
}
