#pragma once

// The keys the game keeps in a player's profile, made known to the user
// manager before the users file is read, so that its reader checks them
// as it checks the services' own keys.
void declareProfileKeys();
