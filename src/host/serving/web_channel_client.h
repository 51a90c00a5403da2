#pragma once
// The WebChannel client every page loads from /qwebchannel.js: Qt's own
// client, made to share one channel per transport.
//
// Qt's client takes the page's transport over for itself: it sets the
// transport's onmessage handler and numbers its calls from 0. A second
// client on the same page (a retry, a second module, a test harness) would
// therefore take every answer meant for the first one, whose calls then never
// finish ("channel.execCallbacks[message.id] is not a function" in the page).
// With this client, `new QWebChannel(transport, ready)` on a transport that
// already has a channel joins that channel instead of making another.

#include <string>
#include <string_view>

namespace tavrelin::serving {

// `qtClient` is the text of Qt's qwebchannel.js.
std::string sharedWebChannelClient(std::string_view qtClient);

}  // namespace tavrelin::serving
