#pragma once

// Where an arrow key moves the focus on the keypad, as the keypad looks: pure geometry over the
// keys' centres, with no widget in sight.

#include <QPoint>

#include <cstddef>
#include <optional>
#include <vector>

// The key an arrow key (Qt::Key_Left, Key_Right, Key_Up, Key_Down) leads to from the key centred
// at FROM: the nearest row in the arrow's direction (or the same row sideways), then the key in it
// nearest in that direction (sideways) or nearest to the same column (up and down). Its index in
// CENTRES, or nothing at the keypad's edge.
std::optional<size_t> keypadNeighbour(QPoint from, const std::vector<QPoint>& centres, int arrowKey);
