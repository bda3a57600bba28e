/*
 * Keeps one process-wide ServerChoice, copied in and out whole under a mutex so readers on any
 * thread never see a mixed state.
 */
#include "chosen_server.h"

#include <mutex>

namespace {
std::mutex choiceLock;
ServerChoice& Choice()
{
    static ServerChoice choice;
    return choice;
}
}  // namespace

namespace ChosenServer {

ServerChoice Get()
{
    std::lock_guard<std::mutex> hold(choiceLock);
    return Choice();
}

void Set(const ServerChoice& choice)
{
    std::lock_guard<std::mutex> hold(choiceLock);
    Choice() = choice;
}

}  // namespace ChosenServer
