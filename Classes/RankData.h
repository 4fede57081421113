// One gallery record: rank (1 is the best), score and the snapshot's path under the writable directory.
#pragma once

#include <memory>
#include <string>

class RankData {
public:
    static std::shared_ptr<RankData> create() { return std::make_shared<RankData>(); }
    virtual ~RankData() = default;

    virtual int getRank() const { return _rank; }
    virtual void setRank(int rank) { _rank = rank; }
    virtual int getScore() const { return _score; }
    virtual void setScore(int score) { _score = score; }
    virtual std::string getSnapShotPath() const { return _snapShotPath; }
    virtual void setSnapShotPath(std::string path) { _snapShotPath = std::move(path); }

private:
    int _rank = 0;
    int _score = 0;
    std::string _snapShotPath;
};
