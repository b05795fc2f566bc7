#pragma once
// A table for the rules engine in tests: card groups held as lists, and every
// score queued, play check and board score recorded or scripted.
#include <string>
#include <vector>

#include "Crib.h"

// "5H", "10S", "JC", "AD": rank then suit (H hearts, S spades, D diamonds, C clubs).
inline _CribCard CribTestCard(const std::string& text)
{
    static const std::string ranks = "A23456789TJQK";
    static const std::string suits = "HSDC";
    std::string r = text.substr(0, text.size() - 1);
    _CribCard card;
    card.Rank = (EngInt8)(r == "10" ? 10 : (int)ranks.find(r[0]) + 1);
    card.Suit = (EngInt8)suits.find(text.back());
    card.Value = (EngInt8)(card.Rank > 10 ? 10 : card.Rank);
    return card;
}

inline std::vector<_CribCard> CribTestCards(std::initializer_list<const char*> texts)
{
    std::vector<_CribCard> cards;
    for (const char* t : texts)
        cards.push_back(CribTestCard(t));
    return cards;
}

struct CribTestScore
{
    _CribScoreType type;
    int points;
    char who;
    int counted_for;
};

class CribTestTable : public CribTable
{
  public:
    struct Held
    {
        _CribCard card;
        EngInt8 owner;
    };
    std::vector<Held> groups[5];
    std::vector<CribTestScore> scores;
    std::vector<int> check_play_calls, check_score_on_calls;
    char check_play_answer = 0, check_score_on_answer = 0;
    int board_score = 0, winning_score = 121;
    int reported_count = -1; // a group count to report instead of the real one

    void Put(_CribGroup group, const std::vector<_CribCard>& cards, EngInt8 owner = 0)
    {
        for (const _CribCard& c : cards)
            groups[group].push_back({c, owner});
    }

    int GroupNumCards(_CribGroup group) override
    {
        return reported_count >= 0 ? reported_count : (int)groups[group].size();
    }
    bool GroupGetCard(_CribGroup group, int index, EngInt8* suit, EngInt8* rank, EngInt8* owner) override
    {
        if (index < 0 || index >= (int)groups[group].size()) return false;
        *suit = groups[group][index].card.Suit;
        *rank = groups[group][index].card.Rank;
        *owner = groups[group][index].owner;
        return true;
    }
    void ScoreAddToQueue(_CribScoreType type, int points, char who, int counted_for) override
    {
        scores.push_back({type, points, who, counted_for});
    }
    char PlayCheckPlay(char step) override
    {
        check_play_calls.push_back(step);
        return check_play_answer;
    }
    char PlayCheckScoreOn(char step) override
    {
        check_score_on_calls.push_back(step);
        return check_score_on_answer;
    }
    int GetBoardScore(char side) override { return side == 0 ? board_score : 0; }
    int GetWinningScore() override { return winning_score; }
};
