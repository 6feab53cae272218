// Keeps the UI library non-empty until its first views exist.
