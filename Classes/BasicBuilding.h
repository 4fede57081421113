// A building of the basic town: a bare lot, then one whole picture per level, drawn double width
// at the group's root for the whole 2 × 2 block.
#pragma once

#include "BuildingBase.h"

#include <memory>
#include <string>
#include <vector>

class BasicBuilding : public BuildingBase {
public:
    static std::unique_ptr<BasicBuilding> create() { return std::make_unique<BasicBuilding>(); }

    void initialize(CityData* city) override;
    void clearNodes() override;
    void processUpgrade() override;
    void savePictures(SavedBuilding& out) const override;
    void restorePictures(const SavedBuilding& in) override;
    int getTypeCount() const override { return getMediumTypeCount(getLevel()); }
    std::vector<std::string> getUpgradePictures() const override;

    void createBaseNode();
    void removeBaseNode();
    void createBuildNode(float delay);
    void removeBuildNode();
    // The level picture's name; takes the next shape from the city's shared counter.
    std::string getBuildFrameName(int level) const;
    std::string getBuildFrameName(int level, int shape) const;
    // The shape of the next level picture, taken from the city's shared counter.
    int takeBuildShape(int level) const;
    int getSmallTypeCount(int /*level*/) const { return 4; }
    int getMediumTypeCount(int /*level*/) const { return 4; }

    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Sprite* getBuildNode() const { return _buildNode; }

private:
    void createBuildPicture(int level, int shape);

    eng::Sprite* _baseNode = nullptr;
    eng::Sprite* _buildNode = nullptr;
    int _buildLevel = 0; // what the level picture shows
    int _buildShape = 0;
};
