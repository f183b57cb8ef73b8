#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

// Helpers of the forms built in code: a control named by its id, or placed on the dialog by
// geometry and named.

template <typename Control> Control* Named(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

template <typename Control>
Control* Placed(QDialog& dialog, int id, const QRect& geometry, Control* control)
{
    control->setParent(&dialog);
    control->setGeometry(geometry);
    return Named(control, id);
}
