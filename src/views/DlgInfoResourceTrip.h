#pragma once

#include "controls/GeneralDlg.h"
#include "document/TripInfoPicture.h"

#include <QWidget>

#include <optional>

class CGeneralListCtrl;

// The drawing area of the trip information window: paints the stored trip at its own size.
class CTripPictureArea : public QWidget
{
    Q_OBJECT

  public:
    explicit CTripPictureArea(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetContent(const TTripInfoContent* content) { m_content = content; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const TTripInfoContent* m_content = nullptr;
};

// Paints the picture of the content over a white `width` x `height` area.
void PaintTripPicture(QPainter& painter, const TTripInfoContent& content, int width, int height);

// Shows how the trip selected in the info panel fills its vehicle: the tank trailer's
// compartments with the products in each, or the seats with the passengers on board, beside the
// trip's customers and (for tanks) its products with their quantities. Modeless.
class CDlgInfoResourceTrip : public CGeneralDlg
{
    Q_OBJECT

  public:
    static constexpr unsigned kTemplateId = 815;
    static constexpr int kDrawingId = 2201;
    static constexpr int kCustomersGroupId = 2202;
    static constexpr int kProductsGroupId = 2203;
    static constexpr int kProductsListId = 1932;
    static constexpr int kCustomersListId = 1933;

    explicit CDlgInfoResourceTrip(QWidget* parent = nullptr);

    // The trip to show (-1 none) with what the document read of it; without content (the window
    // hidden, or the trip outside the plan) the window keeps the trip number only.
    void SetTrip(int trip, std::optional<TTripInfoContent> content = std::nullopt);
    int GetTrip() const { return m_trip; }
    const TTripInfoContent& Content() const { return m_content; }

    CGeneralListCtrl* ProductsList() const;
    CGeneralListCtrl* CustomersList() const;
    CTripPictureArea* DrawingArea() const;

  protected:
    bool OnInitDialog() override;

  private:
    void FillLists();

    int m_trip = -1;
    TTripInfoContent m_content;
};

void BuildInfoResourceTripForm(QDialog& dialog);
