// Placeholder so that a code folder without modules still forms a library.
