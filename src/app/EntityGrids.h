#pragma once

#include "document/DocumentRunViews.h"

#include <array>
#include <memory>

class CDlgGrid;
class CTrevantorDoc;
class EntityEditors;
class GridRows;
class QWidget;

// The document's three entity grids (orders 0, resources 2, warehouses 6), each made at its
// first showing and kept while the frame lives. The rejections grid is not one of them.
class CEntityGrids
{
  public:
    CEntityGrids(QWidget* frame, CTrevantorDoc& document, EntityEditors* editors);
    ~CEntityGrids();
    CEntityGrids(const CEntityGrids&) = delete;
    CEntityGrids& operator=(const CEntityGrids&) = delete;

    // Null for the rejections and for a grid not made yet.
    CDlgGrid* Grid(TGridKind kind) const;
    bool Exists(TGridKind kind) const { return Grid(kind) != nullptr; }
    void Create(TGridKind kind);
    void Show(TGridKind kind);
    void Hide(TGridKind kind);
    bool IsShown(TGridKind kind) const;
    void Fill(TGridKind kind);
    void RebuildColumns(TGridKind kind);
    void StoreWidths(TGridKind kind);
    void Move(TGridKind kind, const TWindowRect& rect);
    GridRows* Rows(TGridKind kind) const;

  private:
    QWidget* m_frame;
    CTrevantorDoc& m_doc;
    EntityEditors* m_editors;
    std::array<std::unique_ptr<CDlgGrid>, 3> m_grids;
};
