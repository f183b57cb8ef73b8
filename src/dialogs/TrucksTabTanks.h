#pragma once

#include "dialogs/TrucksTab.h"

#include <string>
#include <vector>

class QDialog;
class QTreeWidget;

// The compartments of the pair's trailer: whether it carries in bulk and may mix, its tanks with
// the groups last carried in each, their total and the unload speed. Check reads and refuses;
// Save writes what Check read.
class CTrucksTabTanks : public CTrucksTab
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 520;
    enum ControlId
    {
        kEditId = 1002,
        kAddId = 1049,
        kDeleteId = 1058,
        kTotalId = 1259,
        kListId = 1571,
        kInBulkId = 1601,
        kMixBulkId = 1602,
        kUnloadSpeedId = 2100,
        kHeadingId = 2174,
    };

    CTrucksTabTanks();

    void Load(void* record) override;
    bool Check() override;
    bool Save(void* record) override;
    void UpdateControls() override;

    bool IsInBulk() const;
    // The rows as the list shows them.
    std::vector<TTankRow> Rows() const;
    double GetTotal() const { return m_total; }

    void OnAddTank();
    void OnEditTank();
    void OnDeleteTanks();
    // The row takes the capacity and groups; the total follows.
    void SetTankRow(int row, const std::string& groups, double capacity);

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& exchange) override;

  private:
    QTreeWidget* List() const;
    bool GroupsShown() const;
    double RowCapacity(int row) const;
    void ShowTotal();
    void AppendRow(double capacity, const std::string& groups);

    int m_inBulk = 0;
    int m_mixBulk = 0;
    double m_unloadSpeed = 0;
    double m_total = 0;
    std::string m_trailerPlate;
};

// The tanks page's form.
void BuildTrucksTabTanksForm(QDialog& dialog);
