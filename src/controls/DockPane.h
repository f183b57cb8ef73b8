#pragma once

#include <QDockWidget>

#include <string>

class CGeneralDlg;

// A dockable pane whose whole area is one dialog (the info panel, the address locator): it
// floats, moves, resizes and closes, and the dialog inside follows its size. The dialog belongs
// to the pane's creator, not to the pane.
class CGeneralDockablePane : public QDockWidget
{
    Q_OBJECT

  public:
    CGeneralDockablePane() = default;
    ~CGeneralDockablePane() override;

    // Creates the dialog modeless from its template inside the pane; false (the pane left
    // empty) when the dialog cannot be built. `area` is where the pane floats when floated.
    bool Create(const std::string& caption, unsigned templateId, CGeneralDlg* dialog,
                QWidget* parent, const QRect& area, int paneId);

    unsigned GetTemplateId() const { return m_templateId; }
    CGeneralDlg* GetDialog() const { return m_dialog; }

  private:
    unsigned m_templateId = 0;
    CGeneralDlg* m_dialog = nullptr;
};
