console.log("\u00e9 ok");
