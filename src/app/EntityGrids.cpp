/*
 * Keeps up to three entity grid windows in an array and passes each request on to the one for the
 * given kind. SlotOf turns a kind into an array index, and Grid turns that into a pointer that is
 * null until Create has run. The other calls test that pointer, so calling them too early, or for
 * the rejections, does nothing. Create must therefore come before Show or Fill.
 */
#include "app/EntityGrids.h"

#include "app/ConfigurationFiles.h"
#include "dialogs/DlgOrdersGrid.h"
#include "dialogs/DlgTrucksGrid.h"
#include "dialogs/DlgWarehousesGrid.h"
#include "params/TrevantorVariables.h"
#include "platform/ProgramFolder.h"

namespace {

// A slot is a position in m_grids, not the enum's own value; -1 means the kind has no grid here.
int SlotOf(TGridKind kind)
{
    switch (kind) {
    case TGridKind::orders:
        return 0;
    case TGridKind::resources:
        return 1;
    case TGridKind::warehouses:
        return 2;
    case TGridKind::rejections:
        break;
    }
    return -1;
}

std::unique_ptr<CDlgGrid> MakeGrid(TGridKind kind, CTrevantorDoc& document, QWidget* frame)
{
    switch (kind) {
    case TGridKind::orders:
        return std::make_unique<CDlgOrdersGrid>(&document, DIALOG_ORDERS, frame);
    case TGridKind::resources:
        return std::make_unique<CDlgTrucksGrid>(&document, DIALOG_RESOURCES, frame);
    default:
        return std::make_unique<CDlgWarehousesGrid>(&document, DIALOG_WAREHOUSES, frame);
    }
}

} // namespace

CEntityGrids::CEntityGrids(QWidget* frame, CTrevantorDoc& document, EntityEditors* editors)
    : m_frame(frame), m_doc(document), m_editors(editors)
{
}

// Defined here because the header only forward-declares CDlgGrid, and unique_ptr needs the
// complete type to delete it.
CEntityGrids::~CEntityGrids() = default;

CDlgGrid* CEntityGrids::Grid(TGridKind kind) const
{
    const int slot = SlotOf(kind);
    return slot >= 0 ? m_grids[static_cast<std::size_t>(slot)].get() : nullptr;
}

void CEntityGrids::Create(TGridKind kind)
{
    const int slot = SlotOf(kind);
    // A second Create keeps the existing grid. This also keeps rejections away from MakeGrid,
    // whose default branch would build a warehouses grid for them.
    if (slot < 0 || Exists(kind))
        return;
    std::unique_ptr<CDlgGrid> grid = MakeGrid(kind, m_doc, m_frame);
    grid->SetNoCompanyFile(CompanyFilePath(trv::GetProgramFolder()).empty());
    grid->SetEntityEditors(m_editors);
    grid->Create(m_frame);
    if (kind == TGridKind::warehouses)
        for (int id : {CDlgGrid::kSaveAsId, CDlgGrid::kLoadId})
            if (QWidget* control = grid->GetDlgItem(id))
                control->hide();
    // Stored last, so Exists stays false until the grid is fully set up.
    m_grids[static_cast<std::size_t>(slot)] = std::move(grid);
}

void CEntityGrids::Show(TGridKind kind)
{
    if (CDlgGrid* grid = Grid(kind)) {
        grid->show();
        grid->raise();
    }
}

void CEntityGrids::Hide(TGridKind kind)
{
    if (CDlgGrid* grid = Grid(kind))
        grid->hide();
}

bool CEntityGrids::IsShown(TGridKind kind) const
{
    const CDlgGrid* grid = Grid(kind);
    return grid != nullptr && grid->isVisible();
}

void CEntityGrids::Fill(TGridKind kind)
{
    if (CDlgGrid* grid = Grid(kind))
        grid->FillGrid(0);
}

void CEntityGrids::RebuildColumns(TGridKind kind)
{
    if (CDlgGrid* grid = Grid(kind))
        grid->InitGridColumns(false);
}

void CEntityGrids::StoreWidths(TGridKind kind)
{
    if (CDlgGrid* grid = Grid(kind))
        grid->StoreColumnWidths(false);
}

void CEntityGrids::Move(TGridKind kind, const TWindowRect& rect)
{
    // TWindowRect holds edges while setGeometry wants a size: left 10 and right 110 give a width
    // of 100.
    if (CDlgGrid* grid = Grid(kind))
        grid->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

GridRows* CEntityGrids::Rows(TGridKind kind) const
{
    return Grid(kind);
}
