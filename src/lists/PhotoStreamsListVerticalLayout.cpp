#include "lists/PhotoStreamsListVerticalLayout.h"

namespace halvane {

void PhotoStreamsListVerticalLayout::getVisibleIndicesAtScrollPosition(double scrollX, double scrollY, double width,
                                                                       double height, int itemCount,
                                                                       std::vector<int>& result) {
    VerticalLayout::getVisibleIndicesAtScrollPosition(scrollX, scrollY, width, height, itemCount, result);
    addExtraIndex(itemCount, result);
}

void PhotoStreamsListVerticalLayout::addExtraIndex(int itemCount, std::vector<int>& indices) {
    const int count = static_cast<int>(indices.size());
    if (count > minimalIndicesCount) {
        minimalIndicesCount = count;
        return;
    }
    if (count == 0 || count == minimalIndicesCount) return;
    if (indices.back() < itemCount - 1) {
        indices.push_back(indices.back() + 1);
    } else if (indices.front() > 0) {
        indices.insert(indices.begin(), indices.front() - 1);
    }
}

}  // namespace halvane
