#pragma once
// The network game's result forms of "/cgi-bin/network/": a finished game
// with its scores, and a game's chat texts. Each is decoded and kept in the
// data folder ("submitted_games.json", "chat_texts.json"); the answer is the
// form's entry in "answers.json" ("SubmitGameIG", "SubmitChatTexts"), or "Y".
#include <memory>

#include "WebService.h"

class WebServiceData;

void WebServiceAddResultForms(WebRouter& server, const std::shared_ptr<WebServiceData>& data);
