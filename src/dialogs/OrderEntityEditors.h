#pragma once

#include "document/EntityEditors.h"

class CTrevantorDoc;
class QWidget;

// The entity editors the main frame hands to the plan's windows: the order, resource and
// warehouse editors modal over the frame, on the plan's document.
class COrderEntityEditors : public EntityEditors
{
  public:
    COrderEntityEditors(QWidget* parent, CTrevantorDoc* document)
        : m_parent(parent), m_document(document)
    {
    }

    bool EditOrder(int order, const std::string& columnHeader) override;
    void EditTruck(int pair) override;
    void EditWarehouse(int warehouse) override;

  private:
    QWidget* m_parent;
    CTrevantorDoc* m_document;
};
