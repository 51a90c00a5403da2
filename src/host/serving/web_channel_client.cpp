#include "serving/web_channel_client.h"

namespace tavrelin::serving {

namespace {

// Runs right after Qt's client, in the same classic script, so it wraps the
// global QWebChannel before any page code can use it. The registry is kept
// under a global symbol, so loading the script twice still gives one channel.
constexpr std::string_view kShareOneChannel = R"JS(
;(function (root) {
  'use strict';
  var Client = root.QWebChannel;
  if (typeof Client !== 'function' || Client.sharesTransport) return;
  var registryKey = Symbol.for('tavrelin.webChannels');
  var channels = root[registryKey] || (root[registryKey] = new WeakMap());

  function SharedWebChannel(transport, ready) {
    if (transport === null || (typeof transport !== 'object' && typeof transport !== 'function')) {
      return new Client(transport, ready);
    }
    var entry = channels.get(transport);
    if (!entry) {
      entry = { channel: null, connected: false, waiting: [] };
      channels.set(transport, entry);
      entry.channel = new Client(transport, function (channel) {
        entry.connected = true;
        var waiting = entry.waiting;
        entry.waiting = [];
        for (var i = 0; i < waiting.length; i++) waiting[i](channel);
      });
    }
    if (typeof ready === 'function') {
      if (entry.connected) ready(entry.channel);
      else entry.waiting.push(ready);
    }
    return entry.channel;
  }
  SharedWebChannel.sharesTransport = true;
  root.QWebChannel = SharedWebChannel;
  if (typeof module === 'object' && module) module.exports = { QWebChannel: SharedWebChannel };
})(typeof globalThis !== 'undefined' ? globalThis : this);
)JS";

}  // namespace

std::string sharedWebChannelClient(std::string_view qtClient) {
  std::string script(qtClient);
  if (!script.empty() && script.back() != '\n') script += '\n';
  script += kShareOneChannel;
  return script;
}

}  // namespace tavrelin::serving
