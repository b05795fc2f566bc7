// Drawing of card groups and single cards: every group's Render and every
// flying card of an animation ends here.
#include "Cards.h"

// No card textures or models are loaded yet, so nothing is drawn.
void Cards::RenderCardGroup(CardGroup* group) { (void)group; }

void Cards::RenderCard(CardGroup* group, int index, Card* card)
{
    (void)group;
    (void)index;
    (void)card;
}
