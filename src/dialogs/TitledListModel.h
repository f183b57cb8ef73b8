/*
 * Serves string rows as its base class does and replaces only the horizontal header text of column
 * 0.
 */
#pragma once

#include "KLV/Translate.h"

#include <QString>
#include <QStringListModel>

// A one-column list whose header shows a translated title over its rows.
class CTitledListModel : public QStringListModel
{
  public:
    // Translated once here, so a later change of language leaves the title as it is.
    CTitledListModel(const char* titleKey, QObject* parent)
        : QStringListModel(parent), m_title(QString::fromStdString(Translate(titleKey)))
    {
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_title;
        return QStringListModel::headerData(section, orientation, role);
    }

  private:
    QString m_title;
};
