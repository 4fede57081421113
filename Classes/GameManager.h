// The small global game state: Korean flag, aspect ratio, game state and the chosen city kind.
#pragma once

#include "GameConstants.h"

class GameManager {
public:
    static GameManager* getInstance();

    // Reads the device language and the frame's aspect ratio (height ÷ width).
    void initManager();

    virtual bool getKorean() const { return _korean; }
    virtual void setKorean(bool korean) { _korean = korean; }
    virtual float getAspectRatio() const { return _aspectRatio; }
    virtual void setAspectRatio(float ratio) { _aspectRatio = ratio; }
    virtual GAMESTATE getState() const { return _state; }
    virtual void setState(GAMESTATE state) { _state = state; }
    virtual int getCityType() const { return _cityType; }
    virtual void setCityType(int cityType) { _cityType = cityType; }

    virtual ~GameManager() = default;

private:
    bool _korean = false;
    float _aspectRatio = 1.0f;
    GAMESTATE _state = GAMESTATE_MAIN;
    int _cityType = 0;
};
