/*
 * Picks the key an arrow leads to by scanning every key centre once and keeping the nearest
 * candidate, compared first along the arrow and then across it.
 */
#include "main_window/KeypadNavigation.h"

#include <QtGlobal>

std::optional<size_t> keypadNeighbour(QPoint from, const std::vector<QPoint>& centres, int arrowKey)
{
    const bool sideways = arrowKey == Qt::Key_Left || arrowKey == Qt::Key_Right;
    const int sign = (arrowKey == Qt::Key_Right || arrowKey == Qt::Key_Down) ? 1 : -1;
    std::optional<size_t> best;
    QPoint bestDistance;
    for (size_t i = 0; i < centres.size(); ++i) {
        const QPoint d = centres[i] - from;
        const int along = sideways ? d.x() * sign : d.y() * sign;
        const int across = sideways ? qAbs(d.y()) : qAbs(d.x());
        // The key itself lies at no distance along, and is never its own neighbour.
        if (along <= 0 || (sideways && across != 0))
            continue;
        // Sideways only same-row keys remain, so distance along decides; up and down compare along
        // first, then across: keys 480 below at across 0 and 720 yield the first.
        const QPoint distance = sideways ? QPoint(along, 0) : QPoint(along, across);
        if (!best || distance.x() < bestDistance.x()
            || (distance.x() == bestDistance.x() && distance.y() < bestDistance.y())) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
