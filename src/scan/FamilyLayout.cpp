/*
 * Joins a layout's fixed query text around a pack id, and names packs by team or stored label.
 */
#include "FamilyLayout.h"

#include "IntegerText.h"

namespace quarnel {

std::string packQuery(const FamilyLayout& layout, int packId, std::string_view startFilter)
{
    std::string sql(layout.packQueryHead);
    appendInteger(sql, packId);
    sql += startFilter;
    sql += layout.packQueryTail;
    return sql;
}

void appendPackName(std::string& text, const FamilyLayout& layout, const PackLabels& labels,
                    int packId)
{
    if (!layout.teamPacks) {
        text += labels[packId];
        return;
    }
    // Pack 4 is "Blu  2": 4 % 3 picks the team, 4 / 3 + 1 the number.
    text += teamNames[packId % 3];
    text += ' ';
    appendInteger(text, packId / 3 + 1, 2);
}

}  // namespace quarnel
