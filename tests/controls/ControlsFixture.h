#pragma once

#include "WidgetTest.h"
#include "controls/GeneralDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Templates of the controls' tests, built in code as a form registered for a template id.
inline constexpr unsigned kEditorTemplate = 9101; // 300 x 200
inline constexpr unsigned kHostTemplate = 9102;   // 400 x 300, a page frame and a wrap button
inline constexpr unsigned kTestMenu = 9150;
inline constexpr int kLabelId = 1001;
inline constexpr int kEditId = 1002;
inline constexpr int kComboId = 1003;
inline constexpr int kLastEditId = 1004;
inline constexpr int kApplyId = 1005;
inline constexpr int kFrameId = 1810;
inline constexpr int kWrapId = 1811;

template <typename Control>
Control* AddControl(QDialog& dialog, int id, const QRect& geometry, Control* control)
{
    control->setParent(&dialog);
    control->setObjectName(QString::number(id));
    control->setGeometry(geometry);
    return control;
}

inline void RegisterTestForms()
{
    RegisterDialogForm(kEditorTemplate, [](QDialog& dialog) {
        dialog.setWindowTitle("Orders");
        dialog.resize(300, 200);
        AddControl(dialog, kLabelId, QRect(10, 10, 100, 20), new QLabel("Customers"));
        AddControl(dialog, kEditId, QRect(10, 40, 150, 22), new QLineEdit);
        auto* combo = AddControl(dialog, kComboId, QRect(10, 70, 150, 22), new QComboBox);
        combo->addItems({"Open", "Orders"});
        // Tab order is creation order: the last tab stop of a page (OK and Cancel hidden) is
        // the edit below.
        AddControl(dialog, kApplyId, QRect(170, 70, 70, 25), new QPushButton("Apply"));
        AddControl(dialog, kLastEditId, QRect(10, 100, 150, 22), new QLineEdit);
        AddControl(dialog, IDOK, QRect(130, 160, 70, 25), new QPushButton("ButtonOK"))
            ->setDefault(true);
        AddControl(dialog, IDCANCEL, QRect(210, 160, 70, 25), new QPushButton("Cancel"));
    });
    RegisterDialogForm(kHostTemplate, [](QDialog& dialog) {
        dialog.resize(400, 300);
        AddControl(dialog, kFrameId, QRect(0, 30, 400, 250), new QFrame);
        AddControl(dialog, kWrapId, QRect(10, 285, 80, 25), new QPushButton("Wrap"));
    });
}

// The test forms and a small dictionary.
class ControlsTest : public trv::test::WidgetTest
{
  protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        RegisterTestForms();
        SetTexts({{"Orders", "Pedidos"},
                  {"Customers", "Clientes"},
                  {"ButtonOK", "Aceptar"},
                  {"Cancel", "Cancelar"},
                  {"Open", "Abrir"}});
    }
};
