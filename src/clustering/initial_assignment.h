#ifndef INITIAL_ASSIGNMENT_H
#define INITIAL_ASSIGNMENT_H

#include <cstdint>
#include <vector>

// What a seeding learnt of its centres while choosing them: each sample's nearest centre (the
// lowest number on a tie) and its squared distances to the nearest and to the second nearest,
// exact. It spares the first assignment of the iterations from measuring every centre again.
struct InitialAssignment
{
    const std::vector<std::int32_t> &labels;
    const std::vector<float> &nearest_squared;
    const std::vector<float> &second_squared;
};

#endif // INITIAL_ASSIGNMENT_H
