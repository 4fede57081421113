// A tower of the skyscraper town: a begin piece with a crane, one floor per level, a roof one level
// before the end, and finally one double-width picture per group at its root.
#pragma once

#include "BuildingBase.h"

#include <memory>
#include <string>
#include <vector>

class SkyScapeBuilding : public BuildingBase {
public:
    static std::unique_ptr<SkyScapeBuilding> create() { return std::make_unique<SkyScapeBuilding>(); }

    void initialize(CityData* city) override;
    void clearNodes() override;
    void processUpgrade() override;
    void processFloor() override {}
    void savePictures(SavedBuilding& out) const override;
    void restorePictures(const SavedBuilding& in) override;
    int getTypeCount() const override { return getBuildTypeCount(); }
    std::vector<std::string> getUpgradePictures() const override;
    int getBuildTypeCount() const { return 8; }
    int getLastTypeCount() const { return 4; }

    void createBaseNode();
    void removeBaseNode();
    void createBeginNode();
    void removeBeginNode();
    void createRoofNode();
    void removeRoofNode();
    void createConstNode();
    void removeConstNode();
    // The group's final picture; variant 0 draws one of the four at random.
    void createLastNode(int variant = 0);
    void removeLastNode();
    void updateConstPos();
    void addBuildingNode();
    void removeBuildingNode(eng::Sprite* floor);
    void clearBuildingNodes();
    void updateBaseHeight();
    void updateFloorHeight();

    std::string getBeginFrameName() const;
    std::string getRepeatFrameName() const;
    std::string getRoofFrameName() const;
    std::string getConstFrameName() const;
    std::string getLastFrameName(int variant) const;

    // Share of a piece's height that the next piece stacks on, by shape; 0 outside 1 to 8.
    static float getBaseHeightFactor(int shape);
    static float getFloorHeightFactor(int shape);

    float getBaseHeight() const { return _baseHeight; }
    float getFloorHeight() const { return _floorHeight; }
    const std::vector<eng::Sprite*>& getFloors() const { return _floors; }
    eng::Sprite* getBaseNode() const { return _baseNode; }
    eng::Sprite* getBeginNode() const { return _beginNode; }
    eng::Sprite* getRoofNode() const { return _roofNode; }
    eng::Sprite* getConstNode() const { return _constNode; }
    eng::Sprite* getLastNode() const { return _lastNode; }

private:
    float _baseHeight = 0;
    float _floorHeight = 0;
    std::vector<eng::Sprite*> _floors;
    eng::Sprite* _baseNode = nullptr;
    eng::Sprite* _beginNode = nullptr;
    eng::Sprite* _roofNode = nullptr;
    eng::Sprite* _constNode = nullptr;
    eng::Sprite* _lastNode = nullptr;
    int _lastVariant = 0;
};
