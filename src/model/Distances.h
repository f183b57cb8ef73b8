#pragma once

#include <cstddef>
#include <cstdint>

// One leg of a flat table of legs: kilometres and driving minutes.
struct TFlatLeg
{
    float km = 0;
    int32_t minutes = 0;
};

// What the demand and fleet models ask of the distance matrices. The routing library implements
// it over its node list and matrices; nothing installed means no matrices.
class CModelDistances
{
  public:
    CModelDistances() = default;
    // A copy keeps no flat table: the one set points into the original's storage.
    CModelDistances(const CModelDistances&) {}
    CModelDistances& operator=(const CModelDistances&)
    {
        SetFlatLegs(nullptr, 0);
        return *this;
    }
    virtual ~CModelDistances() = default;

    // True once the matrices of the plan are built.
    virtual bool MatricesExist() const = 0;
    // Kilometres and driving minutes from one planning node to another, through the matrix that
    // holds the first node. False when either node has no place in the matrices.
    virtual bool GetKmAndMinutes(int fromNode, int toNode, float& km, int& minutes) const = 0;
    // A hint that the leg is asked for soon: large matrices bring its cell into the caches
    // meanwhile. Nothing is read or checked.
    virtual void PrefetchLeg(int /*fromNode*/, int /*toNode*/) const {}
    // Position of a speed level among the first matrix's levels; -1 without a matrix or level.
    virtual int FindSpeedLevel(int speedLevelId) const = 0;
    // The number of nodes of the first matrix; 0 without one.
    virtual int GetFirstMatrixNodeCount() const { return 0; }

    // Every leg in one table by node, legs[from * count + to], when the implementation keeps
    // them so (null otherwise): the decoding's many lookups read it without a virtual call. Its
    // figures are GetKmAndMinutes's, which has no leg for a node of count or beyond.
    const TFlatLeg* FlatLegs() const { return m_flatLegs; }
    std::size_t FlatNodeCount() const { return m_flatNodes; }

  protected:
    void SetFlatLegs(const TFlatLeg* legs, std::size_t nodes)
    {
        m_flatLegs = legs;
        m_flatNodes = legs ? nodes : 0;
    }

  private:
    const TFlatLeg* m_flatLegs = nullptr;
    std::size_t m_flatNodes = 0;
};
