#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// Puts a control of a form built in code at its place in the dialog, named by its id.
template <typename Control>
Control* PlaceControl(QWidget& dialog, int id, const QRect& geometry, Control* control)
{
    control->setParent(&dialog);
    control->setObjectName(QString::number(id));
    control->setGeometry(geometry);
    return control;
}
