#pragma once

namespace tavrelin::host {

// The whole life of the app: start-up, the event loop, the orderly exit.
// Answers the process exit code.
int run(int argc, char** argv);

}  // namespace tavrelin::host
